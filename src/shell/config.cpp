/*
 * Parses the configuration embedded in the program into one AppConfig on first use, and builds
 * protection clients whose folders and version come from it.
 */
#include "shell/config.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "framework/embedded_files.h"
#include "mip/paths.h"
#include "shell/shell.h"

namespace shell {

const AppConfig& app_config() {
  static const AppConfig config = [] {
    auto json = nlohmann::json::parse(fw::embedded_text("config/tarvo.json"));
    // A missing key or a value that is not text throws here; the static then stays uninitialized
    // and the next call parses again.
    return AppConfig{json.at("productName"), json.at("mainBinaryName"), json.at("version"),
                     json.at("identifier"),  json.at("description"),    json.at("packageName")};
  }();
  return config;
}

std::shared_ptr<mip::Mip> new_mip_client() {
  const auto& config = app_config();
  mip::MipSettings settings;
  settings.app_dir = mip::app_dir(config.identifier, config.product_name, mip::process_env);
  settings.version = config.version;
  settings.resource_dir = mip::program_resource_dir(config.product_name);
  return std::make_shared<mip::Mip>(std::move(settings));
}

}  // namespace shell
