// Small files built into the program (configuration, access policy, bridge script, icon).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace fw {

// The bytes of a built-in file by its name ("config/tarvo.json"); empty when there is none.
std::span<const std::uint8_t> embedded_file(std::string_view name);

inline std::string embedded_text(std::string_view name) {
  auto data = embedded_file(name);
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

}  // namespace fw
