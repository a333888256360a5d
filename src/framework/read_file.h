// Reading a whole file, with the system's error text on failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fw {

// Reads the whole file into `out`. Answers the system's error text, empty on success.
std::string read_whole_file(const std::string& path, std::vector<std::uint8_t>& out);

}  // namespace fw
