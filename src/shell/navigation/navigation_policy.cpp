#include "shell/navigation/navigation_policy.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace shell {

namespace {

// The scheme the program serves its own assets under (registered by the framework).
constexpr std::string_view kAssetScheme = "tarvo";

constexpr std::array<std::string_view, 4> kInternalSchemes{kAssetScheme, "about", "blob", "data"};
constexpr std::array<std::string_view, 2> kLocalHosts{"localhost", "127.0.0.1"};
// Only these leave the program, and only to the desktop's browser or mail program.
constexpr std::array<std::string_view, 3> kHandedToDesktop{"http", "https", "mailto"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& set, const std::string& value) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

std::string ascii_lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return g_ascii_tolower(c); });
  return text;
}

bool is_web_scheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

// External and one of the schemes the desktop may open: hand it over.
void hand_to_desktop(const std::string& url, const std::optional<ParsedUrl>& parsed, const UrlOpener& open) {
  if (!parsed || is_app_url(*parsed) || !one_of(kHandedToDesktop, parsed->scheme)) return;
  if (open) open(url);
}

}  // namespace

std::optional<ParsedUrl> parse_url(const std::string& url) {
  GError* error = nullptr;
  GUri* uri = g_uri_parse(url.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), &error);
  if (!uri) {
    if (error) g_error_free(error);
    return std::nullopt;
  }
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  ParsedUrl parsed{ascii_lower(scheme ? scheme : ""), ascii_lower(host ? host : "")};
  g_uri_unref(uri);
  return parsed;
}

bool is_app_url(const ParsedUrl& url) {
  if (one_of(kInternalSchemes, url.scheme)) return true;
  // The local host counts only for the page server's own schemes: file://localhost/… or
  // ftp://127.0.0.1/… are not the application's pages.
  return is_web_scheme(url.scheme) && one_of(kLocalHosts, url.host);
}

bool allow_navigation(const std::string& url, const UrlOpener& open) {
  auto parsed = parse_url(url);
  if (parsed && is_app_url(*parsed)) return true;
  hand_to_desktop(url, parsed, open);
  return false;
}

bool deny_new_window(const std::string& url, const UrlOpener& open) {
  hand_to_desktop(url, parse_url(url), open);
  return false;
}

}  // namespace shell
