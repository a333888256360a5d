/*
 * Turns one packed byte range into a path-to-entry map and answers request paths from it. The
 * constructor walks the index through a bounds-checked reader and keeps pointers into the pack,
 * not copies, so the pack's memory must outlive the table. A request is expanded into candidate
 * paths, each is looked up and decompressed in turn, and the first success is returned with a
 * content type taken from its bytes or, failing that, its extension. Decompression happens anew on
 * each read; nothing is cached.
 */
#include "framework/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>

#include "framework/percent_decode.h"

namespace fw {
namespace {

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
  bool take(void* out, std::size_t n) {
    // `pos_` never passes the end, so this subtraction cannot wrap, whereas `pos_ + n` could
    // overflow for a huge `n`. A failed take consumes nothing.
    if (data_.size() - pos_ < n) return false;
    std::memcpy(out, data_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  template <class T>
  bool number(T& out) {
    std::uint8_t raw[sizeof(T)];
    if (!take(raw, sizeof(T))) return false;
    out = 0;
    // Builds the value from the lowest byte up, whatever the host's byte order: 2C 01 00 00 gives
    // 44 + (1 << 8) = 300.
    for (std::size_t i = 0; i < sizeof(T); ++i) out |= static_cast<T>(raw[i]) << (8 * i);
    return true;
  }
  std::size_t pos() const { return pos_; }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

bool starts_with(std::span<const std::uint8_t> b, std::size_t at, std::string_view sig) {
  return b.size() >= at + sig.size() && std::memcmp(b.data() + at, sig.data(), sig.size()) == 0;
}

// Binary kinds recognised by their first bytes. Text kinds are left to the extension table.
std::string sniff(std::span<const std::uint8_t> b) {
  using namespace std::string_view_literals;
  if (starts_with(b, 0, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts_with(b, 0, "\xff\xd8\xff"sv)) return "image/jpeg";
  if (starts_with(b, 0, "GIF87a"sv) || starts_with(b, 0, "GIF89a"sv)) return "image/gif";
  if (starts_with(b, 0, "RIFF"sv) && starts_with(b, 8, "WEBP"sv)) return "image/webp";
  if (starts_with(b, 0, "BM"sv) && b.size() > 14) return "image/bmp";
  if (starts_with(b, 4, "ftypavif"sv)) return "image/avif";
  if (starts_with(b, 4, "ftypheic"sv) || starts_with(b, 4, "ftypheix"sv)) return "image/heic";
  if (starts_with(b, 4, "ftypmif1"sv)) return "image/heif";
  // Must stay below the more specific `ftyp` brands above, or AVIF and HEIC pictures would be
  // labelled as video.
  if (starts_with(b, 4, "ftyp"sv)) return "video/mp4";
  if (starts_with(b, 0, "wOFF"sv)) return "font/woff";
  if (starts_with(b, 0, "wOF2"sv)) return "font/woff2";
  if (starts_with(b, 0, "OTTO"sv)) return "font/otf";
  if (starts_with(b, 0, "ttcf"sv)) return "font/collection";
  if (starts_with(b, 0, "\x00\x01\x00\x00\x00"sv)) return "font/ttf";
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the "a"
  // would become part of the escape.
  if (starts_with(b, 0, "\x00" "asm"sv)) return "application/wasm";
  if (starts_with(b, 0, "PK\x03\x04"sv)) return "application/zip";
  if (starts_with(b, 0, "\x1f\x8b"sv)) return "application/gzip";
  if (starts_with(b, 0, "%PDF-"sv)) return "application/pdf";
  if (starts_with(b, 0, "OggS"sv)) return "audio/ogg";
  if (starts_with(b, 0, "ID3"sv)) return "audio/mpeg";
  return {};
}

std::string by_extension(const std::string& path) {
  auto slash = path.find_last_of('/');
  auto dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder name, so "/v1.2/readme" counts as having no
  // extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "application/octet-stream";
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  static const std::pair<const char*, const char*> kTable[] = {
      {"css", "text/css"},        {"less", "text/css"},
      {"sass", "text/css"},       {"styl", "text/css"},
      {"csv", "text/csv"},        {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},  {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},       {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"}, {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  };
  for (const auto& [e, type] : kTable)
    if (ext == e) return type;
  return "text/html";
}

}  // namespace

AssetTable::AssetTable(std::span<const std::uint8_t> pack) {
  Reader r(pack);
  char magic[8];
  std::uint32_t count = 0;
  if (!r.take(magic, 8) || std::string_view(magic, 8) != kPackMagic || !r.number(count)) return;
  struct Raw {
    std::string path;
    std::uint64_t offset, compressed, decoded;
  };
  std::vector<Raw> raw;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t len = 0;
    Raw e;
    // Bounds the length before the resize below, so a corrupt index cannot ask for gigabytes.
    if (!r.number(len) || len > pack.size()) return;
    e.path.resize(len);
    if (!r.take(e.path.data(), len) || !r.number(e.offset) || !r.number(e.compressed) || !r.number(e.decoded)) return;
    raw.push_back(std::move(e));
  }
  // Offsets count from here, which is known only once the whole index is read; hence the two
  // passes.
  const std::size_t base = r.pos();
  for (auto& e : raw) {
    // The offset is tested first so that the second subtraction cannot wrap. With 100 bytes and
    // `base` 40, offset 50 leaves room for 10 compressed bytes; 11 are refused.
    if (e.offset > pack.size() - base || e.compressed > pack.size() - base - e.offset) return;
    entries_[e.path] = Entry{pack.data() + base + e.offset, static_cast<std::size_t>(e.compressed),
                             static_cast<std::size_t>(e.decoded)};
  }
}

std::optional<std::vector<std::uint8_t>> AssetTable::read(const std::string& path) const {
  auto it = entries_.find(path);
  if (it == entries_.end()) return std::nullopt;
  std::vector<std::uint8_t> out(it->second.decoded);
  std::size_t size = out.size();
  // `size` goes in as the buffer's capacity and comes back as the length written; a stream that
  // decodes to more than the index declared fails here.
  if (BrotliDecoderDecompress(it->second.compressed, it->second.data, &size, out.data()) != BROTLI_DECODER_RESULT_SUCCESS)
    return std::nullopt;
  out.resize(size);
  return out;
}

std::optional<Asset> AssetTable::serve(std::string_view request_path) const {
  for (const auto& candidate : asset_candidates(request_path)) {
    if (auto bytes = read(candidate)) {
      // Typed by the candidate that matched, not by the request, and before the bytes are moved
      // away: "/about" answered by "/about.html" gets the type of an .html file.
      auto type = asset_content_type(candidate, *bytes);
      return Asset{std::move(*bytes), std::move(type)};
    }
  }
  return std::nullopt;
}

std::vector<std::string> asset_candidates(std::string_view request_path) {
  std::string_view p = request_path;
  if (!p.empty() && p.back() == '/') p.remove_suffix(1);
  std::string path = percent_decode_bytes(p);
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  // The root "/" is empty by now and becomes "index.html"; "/docs/" arrives as "docs" and yields
  // "/docs", "/docs.html", "/docs/index.html", "/index.html".
  if (path.empty()) path = "index.html";
  return {"/" + path, "/" + path + ".html", "/" + path + "/index.html", "/index.html"};
}

std::string asset_content_type(const std::string& path, std::span<const std::uint8_t> content) {
  auto sniffed = sniff(content);
  if (!sniffed.empty() && sniffed != "text/plain") return sniffed;
  return by_extension(path);
}

}  // namespace fw
