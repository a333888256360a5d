// The application: single instance over D-Bus, the shared web context with its schemes, the
// asset server, and the main loop.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/assets.h"
#include "framework/gtk_window_layer.h"
#include "framework/http_relay.h"
#include "framework/ipc.h"

namespace fw {

struct AppOptions {
  std::string identifier;     // reverse-domain name; also the single-instance bus name
  std::string program_name;   // shown by the desktop
  unsigned port = 47615;      // the local asset server's port
  bool automation = false;    // let WebKitWebDriver drive the program
  std::vector<std::uint8_t> icon_png;  // default window icon
  const AssetTable* assets = nullptr;
  std::vector<RelayRoute> relays;  // paths of the asset server that forward POSTs elsewhere
  AccessCheck access;
  CommandHandler commands;
  BodyInFile body_in_file;  // commands whose raw body goes to a file as it arrives
  // First launch, once the loop runs: the process's arguments and working directory.
  std::function<void(const std::vector<std::string>& args, const std::string& cwd)> on_setup;
  // A later launch handed its arguments and working directory to this process.
  std::function<void(const std::vector<std::string>& args, const std::string& cwd)> on_second_launch;
  std::function<void()> on_exit;
  // The automation session asks for a new web view: answer the label of a new tab's web view.
  std::function<std::string()> on_automation_tab;
};

class Application {
 public:
  explicit Application(AppOptions options);
  ~Application();

  // Runs until the last window is gone; returns the process exit status.
  int run(int argc, char** argv);

  GtkWindowLayer& windows();
  const AppOptions& options() const { return options_; }

 private:
  struct Impl;
  AppOptions options_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw
