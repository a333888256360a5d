// Which pages may call which commands: the program's windows ("w*"), tab web views ("t*") and
// its own origins, for the program's commands and the framework's window drag and maximize.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace shell {

class AccessPolicy {
 public:
  // Reads the policy from its JSON text; `port` is the port the page is actually served on.
  AccessPolicy(const std::string& json, unsigned port);

  bool allows(const std::string& command, const std::string& window, const std::string& webview,
              const std::string& origin) const;

 private:
  std::vector<std::string> window_patterns_, webview_patterns_;
  std::set<std::string> origins_;
  std::set<std::string> commands_;
};

// A label pattern: a literal, or a prefix followed by "*".
bool label_matches(const std::string& pattern, const std::string& label);

}  // namespace shell
