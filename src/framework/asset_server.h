// The local HTTP server that answers the tab web views from the asset table, on its own thread.
#pragma once

#include <memory>
#include <string>

#include "framework/assets.h"

namespace fw {

class AssetServer {
 public:
  explicit AssetServer(const AssetTable& table);
  ~AssetServer();

  // Binds localhost:port and starts serving on a thread of its own. Returns the failure text
  // when the port cannot be bound (another server holds it), empty on success.
  std::string start(unsigned port);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw
