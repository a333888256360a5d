// Which pages may call which commands, read from the policy data: the program's windows ("w*"),
// tab web views ("t*") and its own origins, for the program's commands and the framework's
// window drag and maximize toggle. Everything else is refused before any command runs.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace shell {

class AccessPolicy {
 public:
  // Reads the policy from its JSON text; `port` is the port the page is actually served on.
  // Throws when the text is not a policy or its capability names a permission it does not define.
  AccessPolicy(const std::string& json, unsigned port);

  // Origin is the request's Origin header, compared exactly (scheme, host and port).
  bool allows(const std::string& command, const std::string& window, const std::string& webview,
              const std::string& origin) const;

  // The commands the capability grants, after its denials.
  const std::set<std::string>& commands() const { return commands_; }
  const std::set<std::string>& origins() const { return origins_; }

 private:
  std::vector<std::string> window_patterns_, webview_patterns_;
  std::set<std::string> origins_;
  std::set<std::string> commands_;
};

// A label pattern: a literal, or a prefix followed by "*".
bool label_matches(const std::string& pattern, const std::string& label);

// The permission pair of a program command: "allow-" or "deny-" + the name with "-" for "_".
std::string allow_permission(const std::string& command);
std::string deny_permission(const std::string& command);

}  // namespace shell
