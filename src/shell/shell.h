// What every shell operation works on: the state, the window layer and the page it loads.
#pragma once

#include <string>

#include "framework/window_layer.h"
#include "shell/app_state.h"

namespace shell {

struct Shell {
  AppState& state;
  fw::WindowLayer& layer;
  std::string page_url;       // "http://localhost:<port>/index.html"
  std::string bridge_script;  // injected into every tab before the page's scripts
};

}  // namespace shell
