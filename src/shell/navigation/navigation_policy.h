// Where a tab web view may go: the application's own pages load in the tab, web and mail links go
// to the desktop's default application, everything else is refused. No tab ever opens a second
// browser window.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace shell {

// The two parts of a URL the policy looks at, as the URL parser gives them (lower-case).
struct ParsedUrl {
  std::string scheme;
  std::string host;  // empty when the URL has none
};

// None when the text is not a URL.
std::optional<ParsedUrl> parse_url(const std::string& url);

// True for the application's own URLs: http and https on host localhost or 127.0.0.1 (any port),
// and the schemes of the program's own asset scheme, about, blob and data.
bool is_app_url(const ParsedUrl& url);

// Hands a URL to the desktop's default application; started, never waited for.
using UrlOpener = std::function<void(const std::string& url)>;

// The navigation handler of every tab: true lets the tab load `url` itself.
bool allow_navigation(const std::string& url, const UrlOpener& open);
// The new-window handler of every tab: always refuses (false); web and mail links still reach
// the desktop's default application.
bool deny_new_window(const std::string& url, const UrlOpener& open);

}  // namespace shell
