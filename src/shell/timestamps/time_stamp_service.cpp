#include "shell/timestamps/time_stamp_service.h"

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/read_file.h"
#include "mip/paths.h"
#include "shell/config.h"

namespace shell {

namespace {

// A time-stamp query is a hash and a nonce (well under 1 KiB); a reply with its certificates a
// few KiB.
constexpr std::size_t kMaxQuery = 16 * 1024;
constexpr std::size_t kMaxReply = 256 * 1024;
constexpr unsigned kTimeoutSeconds = 30;

}  // namespace

std::string read_time_stamp_url(const std::string& settings_file) {
  std::vector<std::uint8_t> bytes;
  if (!fw::read_whole_file(settings_file, bytes).empty()) return {};
  auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (!json.is_object() || !json.contains("url") || !json["url"].is_string()) return {};
  std::string url = json["url"];
  return fw::valid_relay_target(url) ? url : std::string();
}

fw::RelayRoute time_stamp_relay(unsigned port, const std::string& settings_file) {
  fw::RelayRoute route;
  route.path = "/tsa";
  route.request_type = "application/timestamp-query";
  route.target = read_time_stamp_url(settings_file);
  route.max_request = kMaxQuery;
  route.max_reply = kMaxReply;
  route.timeout_seconds = kTimeoutSeconds;
  const std::string port_text = std::to_string(port);
  route.origins = {"http://localhost:" + port_text, "http://127.0.0.1:" + port_text};
  return route;
}

std::vector<fw::RelayRoute> time_stamp_relays(unsigned port, const std::string& settings_file) {
  auto route = time_stamp_relay(port, settings_file);
  if (route.target.empty()) return {};
  return {route};
}

std::string time_stamp_settings_file() {
  const auto& config = app_config();
  auto dir = mip::app_dir(config.identifier, config.product_name, mip::process_env);
  // A shared folder (the system temp folder's) may hold another user's file: no setting then.
  return dir.shared ? std::string() : dir.path + "/tsa.json";
}

}  // namespace shell
