// Packs of assets built the way tools/pack_assets builds them, for tests of the asset table and
// the page server.
#pragma once

#include <brotli/encode.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/assets.h"

// Writes the lowest byte first: 258 in 4 bytes becomes 2, 1, 0, 0. Higher bytes that do not fit
// are dropped.
inline void put_little_endian(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Builds a pack the way tools/pack_assets does.
inline std::vector<std::uint8_t> make_pack(const std::vector<std::pair<std::string, std::string>>& files) {
  // Entries and compressed contents grow separately and are joined at the end, so offsets count
  // from the start of the contents, not of the pack.
  std::vector<std::uint8_t> index, data;
  index.insert(index.end(), fw::kPackMagic.begin(), fw::kPackMagic.end());
  put_little_endian(index, files.size(), 4);
  for (const auto& [path, content] : files) {
    std::vector<std::uint8_t> compressed(BrotliEncoderMaxCompressedSize(content.size()) + 16);
    std::size_t size = compressed.size();
    // size goes in as the buffer's capacity and comes back as the compressed length, which the
    // entry and the copy below use.
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                          reinterpret_cast<const std::uint8_t*>(content.data()), &size, compressed.data());
    put_little_endian(index, path.size(), 4);
    index.insert(index.end(), path.begin(), path.end());
    // Taken before this file's bytes are appended: the first offset is 0, and after 40 compressed
    // bytes the second is 40.
    put_little_endian(index, data.size(), 8);
    put_little_endian(index, size, 8);
    put_little_endian(index, content.size(), 8);
    data.insert(data.end(), compressed.begin(), compressed.begin() + static_cast<long>(size));
  }
  index.insert(index.end(), data.begin(), data.end());
  return index;
}
