// Facts about the running program, and showing a file in the desktop's file manager.
#include <climits>
#include <cstdlib>

#include "framework/file_manager.h"
#include "shell/commands/args.h"
#include "shell/commands/bodies.h"
#include "shell/config.h"

namespace shell::cmd {

namespace {

// The first tab of the first window of the process (window and tab labels share one counter).
constexpr const char* kFirstTab = "t2";

}  // namespace

void app_info(Shell&, fw::IpcCall& call) {
  nlohmann::ordered_json info;
  info["version"] = app_config().version;
  info["os"] = "linux";
  info["arch"] = "x86_64";
  // Set by the AppImage runtime, to any value; a package installed by the system has none.
  info["kind"] = std::getenv("APPIMAGE") ? "appimage" : "deb";
  info["store"] = false;
  info["first"] = call.webview_label == kFirstTab;
  call.responder->json(info);
}

void reveal(Shell&, fw::IpcCall& call) {
  std::string path = arg_text(call, "path");
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved)) fw::show_in_file_manager(resolved);
  call.responder->json(nullptr);
}

}  // namespace shell::cmd
