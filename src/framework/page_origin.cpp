/*
 * Reduces a URL to its origin and looks that text up in the given list by exact comparison, so
 * both sides must spell host and port alike.
 */
#include "framework/page_origin.h"

#include <glib.h>

#include <algorithm>

namespace fw {

std::string url_origin(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) return {};
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  int port = g_uri_get_port(uri);
  std::string origin;
  if (scheme && host && *host) {
    origin = std::string(scheme) + "://" + host;
    if (port >= 0) origin += ":" + std::to_string(port);
  }
  g_uri_unref(uri);
  return origin;
}

bool is_own_page(const std::string& url, const std::vector<std::string>& origins) {
  std::string origin = url_origin(url);
  return !origin.empty() && std::find(origins.begin(), origins.end(), origin) != origins.end();
}

}  // namespace fw
