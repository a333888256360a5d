// A POST relay on the local page server: one path whose bodies of one content type are forwarded
// to one fixed address. The page may only talk to its own origin; the address is never the
// page's to choose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _SoupServer SoupServer;

namespace fw {

struct RelayRoute {
  std::string path;                  // "/tsa"
  std::string request_type;          // the only accepted Content-Type
  std::string target;                // absolute http(s) URL; empty when nothing is configured
  std::size_t max_request = 64 * 1024;
  std::size_t max_reply = 1024 * 1024;
  unsigned timeout_seconds = 30;
  std::vector<std::string> origins;  // Origin values allowed to post; a request without one is a local program's
};

// The answer to a request before its body is read: 0 to read the body and forward it, else the
// HTTP status to answer with. GET and HEAD answer 204 while a target is configured, so the page can
// tell whether the relay is there; every method answers 404 while none is.
unsigned relay_answer_before_body(const RelayRoute& route, std::string_view method, std::string_view content_type,
                                  std::optional<std::uint64_t> content_length, std::optional<std::string_view> origin);

// Whether `url` may be a relay target: an absolute http or https URL with a host.
bool valid_relay_target(std::string_view url);

// Installs the route on a server; called on the server's own thread before it serves.
void install_relay(SoupServer* server, const RelayRoute& route);

}  // namespace fw
