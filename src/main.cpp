// Tarvo: a desktop workbench for PDF and HWP documents.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "framework/app.h"
#include "framework/default_app.h"
#include "framework/embedded_files.h"
#include "shell/access_policy.h"
#include "shell/commands/dispatch.h"
#include "shell/config.h"
#include "shell/launch/second_launch.h"
#include "shell/navigation/navigation_policy.h"
#include "shell/setup.h"
#include "shell/timestamps/time_stamp_service.h"
#include "shell/windows/page_recovery.h"
#include "shell/windows/window_events.h"
#include "shell/windows/windows.h"

// The start and the end of the embedded asset bytes; main subtracts one address from the other to
// get their size.
extern "C" const std::uint8_t tarvo_assets_pack[];
extern "C" const std::uint8_t tarvo_assets_pack_end[];

namespace {

constexpr unsigned kDefaultPort = 47615;

// Tests move the page's port so that several programs can run side by side.
unsigned server_port() {
  const char* env = std::getenv("TARVO_PORT");
  if (!env || !*env) return kDefaultPort;
  // Text after the digits is ignored, so "8080x" gives 8080. "abc" reads as 0 and, like "70000",
  // falls back to the default.
  long port = std::strtol(env, nullptr, 10);
  return port > 0 && port < 65536 ? static_cast<unsigned>(port) : kDefaultPort;
}

bool has_flag(int argc, char** argv, const char* flag) {
  // Starts at 1 to skip the program's own name. The whole argument must match: "--automation=1"
  // does not count.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], flag) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const auto& config = shell::app_config();
  const unsigned port = server_port();
  // These objects are static so that the callbacks below can use them without capturing them.
  // Statics are destroyed in reverse order, so the application goes first, while the asset table
  // it points to and the policy still exist.
  static const fw::AssetTable assets({tarvo_assets_pack, static_cast<std::size_t>(tarvo_assets_pack_end - tarvo_assets_pack)});
  static const shell::AccessPolicy policy(fw::embedded_text("config/access-policy.json"), port);
  static shell::AppState state;
  static std::unique_ptr<shell::Shell> shell_ptr;
  static std::unique_ptr<fw::Application> app;

  auto icon = fw::embedded_file("icons/32x32.png");
  fw::AppOptions options;
  options.identifier = config.identifier;
  options.program_name = config.product_name;
  options.port = port;
  options.automation = has_flag(argc, argv, "--automation");
  options.icon_png.assign(icon.begin(), icon.end());
  options.assets = &assets;
  options.relays = shell::time_stamp_relays(port, shell::time_stamp_settings_file());
  options.access = [](const std::string& command, const std::string& window, const std::string& webview,
                      const std::string& origin) { return policy.allows(command, window, webview, origin); };
  // Until setup has made the shell, this answers false and leaves the call untouched.
  options.commands = [](fw::IpcCall&& call) { return shell_ptr && shell::dispatch_command(*shell_ptr, std::move(call)); };
  options.body_in_file = [](const std::string& command) { return shell::takes_body_in_file(command); };
  // Uses app, so it must not run before the assignment at the end of main. The order inside
  // matters too: the window handlers use shell_ptr without testing it, so the shell is made first,
  // and shell::on_setup comes last, when the handlers and navigation rules are in place.
  options.on_setup = [port](const std::vector<std::string>& args, const std::string& cwd) {
    shell_ptr.reset(new shell::Shell{state, app->windows(), "http://localhost:" + std::to_string(port) + "/index.html",
                                     fw::embedded_text("src/shell/bridge.js")});
    // The handlers are matched by position to the fields of WindowEvents: focused,
    // close_requested, destroyed, page_ended. Only the second one's result is passed back, and
    // true keeps the window open.
    app->windows().set_events({
        [](const std::string& w) { shell::on_window_event(*shell_ptr, w, shell::WindowEvent::Focused); },
        [](const std::string& w) { return shell::on_window_event(*shell_ptr, w, shell::WindowEvent::CloseRequested); },
        [](const std::string& w) { shell::on_window_event(*shell_ptr, w, shell::WindowEvent::Destroyed); },
        [](const std::string& tab) { shell::recover_tab_page(*shell_ptr, tab); },
    });
    app->windows().set_navigation_rules({
        [](const std::string&, const std::string& url) { return shell::allow_navigation(url, fw::open_with_default_app); },
        [](const std::string&, const std::string& url) { shell::deny_new_window(url, fw::open_with_default_app); },
    });
    shell::on_setup(*shell_ptr, args, cwd);
  };
  options.on_second_launch = [](const std::vector<std::string>& args, const std::string& cwd) {
    if (shell_ptr) shell::open_second_launch_files(*shell_ptr, args, cwd);
  };
  options.on_exit = [] {
    if (shell_ptr) shell::on_exit(*shell_ptr);
  };
  options.on_automation_tab = []() -> std::string {
    if (!shell_ptr) return {};
    // Prefers the current window, then the first entry of the window table. A new window is made
    // further down only when both are missing.
    auto window = state.current_window.with([](auto& w) { return w; });
    if (!window) window = state.windows.with([](auto& windows) {
      return windows.empty() ? std::optional<std::string>() : std::optional<std::string>(windows.begin()->first);
    });
    // The session's first view is the tab the program opened at start, so a test sees the
    // program as a user would; later requests get new tabs.
    static bool first_request = true;
    // The exchange stands first so that the flag is spent even when there is no window. If the
    // first request finds none, it creates a window and opens a tab, and the second request goes
    // straight to a new tab.
    if (std::exchange(first_request, false) && window) {
      if (auto shown = shell::active_tab_id(*shell_ptr, *window)) return *shown;
    }
    if (!window) window = shell::create_window(*shell_ptr);
    if (!window) return {};
    // An empty answer means that no tab could be had, as in the early returns above.
    return shell::open_tab(*shell_ptr, *window, {}, true).value_or("");
  };
  // app must be set before run, since the setup callback reaches the windows through it. The
  // options are moved from here and must not be used afterwards.
  app = std::make_unique<fw::Application>(std::move(options));
  return app->run(argc, argv);
}
