// The one way a file of the user's is written (saves, updates, protected copies): a failed write
// never destroys the file it was to replace.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace fw {

// Writes `bytes` to a temporary file in the target's folder, flushes it to disk and renames it
// over the target. An existing target keeps its permission bits; a symbolic link is written
// through to the file it names. On failure the old file is untouched, the temporary file is
// removed and the system's error text is answered; empty on success.
std::string atomic_write(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace fw
