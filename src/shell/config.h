// The application's fixed description, read once from the built-in configuration.
#pragma once

#include <string>

namespace shell {

struct AppConfig {
  std::string product_name;
  std::string main_binary_name;
  std::string version;
  std::string identifier;
  std::string description;
  std::string package_name;
};

const AppConfig& app_config();

}  // namespace shell
