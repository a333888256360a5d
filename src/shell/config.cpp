#include "shell/config.h"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "framework/embedded_files.h"

namespace shell {

const AppConfig& app_config() {
  static const AppConfig config = [] {
    auto json = nlohmann::json::parse(fw::embedded_text("config/tarvo.json"));
    return AppConfig{json.at("productName"), json.at("mainBinaryName"), json.at("version"),
                     json.at("identifier"),  json.at("description"),    json.at("packageName")};
  }();
  return config;
}

std::string app_data_dir() {
  const char* data = g_get_user_data_dir();
  if (data && *data) return std::string(data) + "/" + app_config().identifier;
  return std::string(g_get_tmp_dir()) + "/" + app_config().product_name;
}

}  // namespace shell
