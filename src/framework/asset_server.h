// The local HTTP server that answers the tab web views from the asset table, on its own thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/assets.h"
#include "framework/http_relay.h"

namespace fw {

class AssetServer {
 public:
  // `relays` are paths answered by forwarding instead of from the table.
  explicit AssetServer(const AssetTable& table, std::vector<RelayRoute> relays = {});
  ~AssetServer();

  // Binds localhost:port and starts serving on a thread of its own. Returns the failure text
  // when the port cannot be bound (another server holds it), empty on success.
  std::string start(unsigned port);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw
