// Bytes from outside (file names, header values) read as UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// The bytes as UTF-8, each maximal invalid subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Whether the bytes are valid UTF-8 as they are.
bool is_utf8(std::string_view bytes);

}  // namespace shell
