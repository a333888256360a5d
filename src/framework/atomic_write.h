// The one way a file of the user's is written (saves, updates, protected copies): a failed write
// never destroys the file it was to replace.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace fw {

// The content of a write taken from an open file: its first `size` bytes.
struct FileContent {
  int fd;
  std::size_t size;
};

// Writes `bytes` to a temporary file in the target's folder, flushes it to disk and renames it
// over the target. An existing target keeps its permission bits; a symbolic link is written
// through to the file it names. On failure the old file is untouched, the temporary file is
// removed and the system's error text is answered; empty on success.
//
// Before writing, temporary files of this pattern that a write killed midway left in the folder
// are removed, when the process that made them no longer runs.
std::string atomic_write(const std::string& path, std::span<const std::uint8_t> bytes);
// The same, with the content copied from a file rather than held in memory.
std::string atomic_write(const std::string& path, FileContent content);

}  // namespace fw
