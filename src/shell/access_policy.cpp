/*
 * Turns the policy text into plain sets and pattern lists once, in the constructor, and answers
 * each later question from them alone. The capability names permissions, each permission brings
 * commands to allow or deny, and what remains is the granted set. A call passes only when its
 * command, window, web view and origin all match.
 */
#include "shell/access_policy.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace shell {
namespace {

// The page server's port as written in the policy; the served port replaces it.
constexpr std::string_view kStoredPort = ":47615";

std::string served_origin(std::string origin, unsigned port) {
  // With port 5000, an origin ending in ":47615" ends in ":5000" instead. Origins with another
  // ending stay as written, and so does a text that is nothing but the port.
  if (origin.size() > kStoredPort.size() && origin.ends_with(kStoredPort))
    origin.replace(origin.size() - kStoredPort.size(), kStoredPort.size(), ":" + std::to_string(port));
  return origin;
}

std::string dashed(std::string name) {
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

// A permission's commands, from whichever set defines it; null when none does.
const nlohmann::json* permission(const nlohmann::json& policy, const std::string& name) {
  for (const char* set : {"permissions", "framework"}) {
    auto it = policy.find(set);
    // The program's own set is searched first, so it wins when both sets define the same name. A
    // definition without "commands" makes at() throw.
    if (it != policy.end() && it->contains(name)) return &it->at(name).at("commands");
  }
  return nullptr;
}

bool any_match(const std::vector<std::string>& patterns, const std::string& label) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const auto& p) { return label_matches(p, label); });
}

}  // namespace

bool label_matches(const std::string& pattern, const std::string& label) {
  // "w*" matches "w12" and also a bare "w", and "*" alone matches every label. A star anywhere but
  // at the end is an ordinary character.
  if (!pattern.empty() && pattern.back() == '*') return label.starts_with(std::string_view(pattern).substr(0, pattern.size() - 1));
  return pattern == label;
}

std::string allow_permission(const std::string& command) { return "allow-" + dashed(command); }
std::string deny_permission(const std::string& command) { return "deny-" + dashed(command); }

AccessPolicy::AccessPolicy(const std::string& text, unsigned port) {
  auto json = nlohmann::json::parse(text);
  const auto& cap = json.at("capability");
  window_patterns_ = cap.at("windows").get<std::vector<std::string>>();
  webview_patterns_ = cap.at("webviews").get<std::vector<std::string>>();
  for (const auto& origin : cap.at("origins").get<std::vector<std::string>>()) origins_.insert(served_origin(origin, port));
  // Denials are gathered apart and applied after the loop, so the order in which the capability
  // lists its permissions makes no difference.
  std::set<std::string> denied;
  for (const auto& name : cap.at("permissions").get<std::vector<std::string>>()) {
    const auto* commands = permission(json, name);
    // A misspelt permission would silently take a command away from the page.
    if (!commands) throw std::runtime_error("access policy: unknown permission " + name);
    for (const auto& c : commands->value("allow", nlohmann::json::array())) commands_.insert(c.get<std::string>());
    for (const auto& c : commands->value("deny", nlohmann::json::array())) denied.insert(c.get<std::string>());
  }
  // A denial wins over any grant of the same command.
  for (const auto& c : denied) commands_.erase(c);
}

bool AccessPolicy::allows(const std::string& command, const std::string& window, const std::string& webview,
                          const std::string& origin) const {
  // An empty pattern list matches no label, so it refuses every call.
  return commands_.count(command) && any_match(window_patterns_, window) && any_match(webview_patterns_, webview) &&
         origins_.count(origin);
}

}  // namespace shell
