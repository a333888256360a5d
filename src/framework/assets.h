// The embedded asset table: every file of the page, Brotli-compressed, looked up by path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fw {

// Layout of a pack, as written by tools/pack_assets: the magic, a u32 entry count, per entry a
// u32 path length, the path, u64 offset, u64 compressed length and u64 decoded length (little
// endian; offsets count from the end of the index), then the compressed streams.
inline constexpr std::string_view kPackMagic{"TVPACK01", 8};

struct Asset {
  std::vector<std::uint8_t> bytes;
  std::string content_type;
};

class AssetTable {
 public:
  // Reads the index of a pack; an unreadable pack gives an empty table.
  explicit AssetTable(std::span<const std::uint8_t> pack);
  AssetTable() = default;

  // Decompresses one entry by its exact table path ("/index.html").
  std::optional<std::vector<std::uint8_t>> read(const std::string& path) const;
  bool contains(const std::string& path) const { return entries_.count(path) != 0; }
  std::size_t size() const { return entries_.size(); }

  // Answers a request path (as received, still percent-encoded, query already removed) with the
  // first of the fall-backs that exists; only an empty table gives nothing.
  std::optional<Asset> serve(std::string_view request_path) const;

 private:
  struct Entry {
    const std::uint8_t* data;
    std::size_t compressed;
    std::size_t decoded;
  };
  std::unordered_map<std::string, Entry> entries_;
};

// The table paths tried for a request path, in order: the path, + ".html", + "/index.html",
// then "/index.html".
std::vector<std::string> asset_candidates(std::string_view request_path);

// Content type from the content's signature, else from the extension of `path`.
std::string asset_content_type(const std::string& path, std::span<const std::uint8_t> content);

}  // namespace fw
