// The client's two settings, the application's client id and the tenant: the file mip.json with
// the environment as fallback. Never cached: every reader reads them afresh.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "mip/mip.h"

namespace mip {

struct MipConfig {
  std::string client_id;
  std::string tenant;
};

// A missing, unreadable or non-JSON file counts as an empty object.
MipConfig load_mip_config(const Mip& mip);

// The key's value when it is a non-empty string (as stored); else the variable's value when it
// is set and valid UTF-8 (as it is, even empty); else "".
std::string config_value(const nlohmann::json& object, const std::string& key, const std::string& variable,
                         const EnvLookup& env);

// The exact content of mip.json: both values trimmed, two-space indent, no final line end.
std::string mip_config_text(std::string_view client_id, std::string_view tenant);

// Makes the folder and replaces mip.json; answers the system's error text, empty on success.
std::string write_mip_config(const Mip& mip, std::string_view client_id, std::string_view tenant);

// `text` without the white space around it (Unicode white space, not only ASCII).
std::string trim_white_space(std::string_view text);

}  // namespace mip
