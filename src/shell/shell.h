// What every shell operation works on: the state, the window layer and the page it loads.
#pragma once

#include <memory>
#include <string>

#include "framework/window_layer.h"
#include "mip/mip.h"
#include "shell/app_state.h"

namespace shell {

// A protection client for this application, its folders taken from the environment.
std::shared_ptr<mip::Mip> new_mip_client();

struct Shell {
  AppState& state;
  fw::WindowLayer& layer;
  std::string page_url;       // "http://localhost:<port>/index.html"
  std::string bridge_script;  // injected into every tab before the page's scripts
  // The protection client; a shell made without one gets a client of its own.
  std::shared_ptr<mip::Mip> mip = new_mip_client();
};

}  // namespace shell
