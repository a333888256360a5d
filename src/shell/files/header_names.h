// File and folder names that the page sends in request headers, percent-encoded.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace shell {

using Headers = std::map<std::string, std::string>;  // lower-case names

// "%" and two hex digits become that byte; any other "%" stays. The bytes are read as UTF-8.
std::string percent_decode(std::string_view text);

// A header value is used only when every byte is a tab or printable ASCII.
bool header_value_usable(std::string_view value);

// The file name of "x-filename": decoded, with path separators, characters that file systems
// refuse and control characters replaced by "_". "document" when the header is absent or
// unusable, and also when the name would be "", "." or "..", which would name a folder once
// joined to a path.
std::string header_file_name(const Headers& headers);

// The folder of "x-dir", decoded; empty when the header is absent or unusable.
std::string header_folder(const Headers& headers);

}  // namespace shell
