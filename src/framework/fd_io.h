// Reading and writing whole contents through an open file descriptor.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fw {

// Writes every byte, retrying interrupted and partial writes. Answers errno, 0 on success.
int write_all(int fd, std::span<const std::uint8_t> bytes);

// Reads to the end into `out`. Answers the system's error text, empty on success.
std::string read_all(int fd, std::vector<std::uint8_t>& out);

}  // namespace fw
