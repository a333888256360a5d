// Build step: packs every file below a folder into one Brotli-compressed asset pack that the
// program links in. Usage: pack_assets <folder> <output>. Files compress in parallel.
#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Packed {
  // Relative to the packed folder, with a leading slash and forward slashes on every platform,
  // such as "/css/a.css".
  std::string path;
  std::vector<std::uint8_t> data;
  // Size before compression, written to the index beside the compressed size.
  std::uint64_t decoded = 0;
};

std::vector<std::uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool compress(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, int quality) {
  // The size goes in as the capacity of the buffer and comes back as the length written, which the
  // second resize trims to. Brotli reports a bound of 0 when the input is too large for one, hence
  // the fallback.
  std::size_t size = BrotliEncoderMaxCompressedSize(in.size());
  if (size == 0) size = in.size() + 1024;
  out.resize(size);
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(), in.data(), &size, out.data()))
    return false;
  out.resize(size);
  return true;
}

void put(std::ofstream& out, std::uint64_t v, int bytes) {
  // Lowest byte first, whatever the host's byte order: 258 in four bytes is written as 2, 1, 0, 0.
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pack_assets <folder> <output>\n");
    return 2;
  }
  const fs::path root = argv[1];
  const int quality = std::getenv("TARVO_BROTLI_QUALITY") ? std::atoi(std::getenv("TARVO_BROTLI_QUALITY")) : 9;
  std::vector<Packed> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files.push_back({"/" + fs::relative(e.path(), root).generic_string(), {}, 0});
  // Directory iteration has no fixed order, so sorting keeps the pack's layout stable. It must be
  // done before the workers start, as they address entries by index.
  std::sort(files.begin(), files.end(), [](const Packed& a, const Packed& b) { return a.path < b.path; });

  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  auto worker = [&] {
    // The atomic increment hands each index to one worker, so each entry has a single writer and
    // needs no lock. The vector must not grow while they run.
    for (std::size_t i; (i = next++) < files.size();) {
      auto raw = read_file(root / files[i].path.substr(1));
      files[i].decoded = raw.size();
      if (!compress(raw, files[i].data, quality)) failed = true;
    }
  };
  std::vector<std::thread> threads;
  // The reported concurrency may be 0, and at least one worker is needed.
  for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t) threads.emplace_back(worker);
  for (auto& t : threads) t.join();
  if (failed) {
    std::fprintf(stderr, "pack_assets: compression failed\n");
    return 1;
  }

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write("TVPACK01", 8);
  put(out, files.size(), 4);
  // Offsets count from the end of the index, not from the start of the file: blobs of 10 and 20
  // bytes get 0 and 10.
  std::uint64_t offset = 0;
  for (const auto& f : files) {
    put(out, f.path.size(), 4);
    out.write(f.path.data(), static_cast<std::streamsize>(f.path.size()));
    put(out, offset, 8);
    put(out, f.data.size(), 8);
    put(out, f.decoded, 8);
    offset += f.data.size();
  }
  // Must follow the same order as the index, because the offsets were summed in it.
  for (const auto& f : files) out.write(reinterpret_cast<const char*>(f.data.data()), static_cast<std::streamsize>(f.data.size()));
  if (!out) {
    std::fprintf(stderr, "pack_assets: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
