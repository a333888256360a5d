#include "shell/access_policy.h"

#include <nlohmann/json.hpp>

namespace shell {

bool label_matches(const std::string& pattern, const std::string& label) {
  if (!pattern.empty() && pattern.back() == '*') return label.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
  return pattern == label;
}

AccessPolicy::AccessPolicy(const std::string& text, unsigned port) {
  auto json = nlohmann::json::parse(text);
  const auto& cap = json.at("capability");
  window_patterns_ = cap.at("windows").get<std::vector<std::string>>();
  webview_patterns_ = cap.at("webviews").get<std::vector<std::string>>();
  const std::string stored_port = ":47615";
  for (std::string origin : cap.at("origins").get<std::vector<std::string>>()) {
    // The page's origin carries the port it is really served on (tests move it).
    auto at = origin.find(stored_port);
    if (at != std::string::npos) origin.replace(at, stored_port.size(), ":" + std::to_string(port));
    origins_.insert(origin);
  }
  const auto& permissions = json.at("permissions");
  const auto& framework = json.at("framework");
  for (const auto& name : cap.at("permissions").get<std::vector<std::string>>()) {
    if (permissions.contains(name)) {
      for (const auto& c : permissions.at(name).at("commands").value("allow", nlohmann::json::array())) commands_.insert(c.get<std::string>());
    } else if (framework.contains(name)) {
      for (const auto& c : framework.at(name)) commands_.insert(c.get<std::string>());
    }
  }
}

bool AccessPolicy::allows(const std::string& command, const std::string& window, const std::string& webview,
                          const std::string& origin) const {
  auto any_match = [](const std::vector<std::string>& patterns, const std::string& label) {
    for (const auto& p : patterns)
      if (label_matches(p, label)) return true;
    return false;
  };
  return commands_.count(command) && any_match(window_patterns_, window) && any_match(webview_patterns_, webview) &&
         origins_.count(origin);
}

}  // namespace shell
