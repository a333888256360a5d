// The one way JSON becomes text for a page or a log: compact, and invalid UTF-8 in strings
// repaired rather than thrown on (file names from disk may carry any bytes).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace fw {

inline std::string json_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace fw
