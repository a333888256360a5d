// The page's native menu model and the state of its items, kept per tab.
#include "shell/commands/args.h"
#include "shell/commands/bodies.h"
#include "shell/menu/menu_events.h"
#include "shell/menu/native_menu.h"
#include "shell/windows/windows.h"

namespace shell::cmd {

namespace {

// The caller's menu comes to the front when its tab is shown in the current window (or no
// window is current yet).
bool is_front_tab(Shell& shell, const fw::IpcCall& call) {
  if (active_tab_id(shell, call.window_label) != call.webview_label) return false;
  auto current = shell.state.current_window.with([](auto& w) { return w; });
  return !current || *current == call.window_label;
}

}  // namespace

void menu_set(Shell& shell, fw::IpcCall& call) {
  nlohmann::json model;
  try {
    model = nlohmann::json::parse(arg_text(call, "model"));
  } catch (const nlohmann::json::parse_error& e) {
    throw CommandError(e.what());
  }
  std::string lang = menu_language(model);
  // The language is the shell's dialogs' language even when the menu cannot be built.
  shell.state.lang.with([&](std::string& current) { current = lang; });
  BuiltMenu built;
  try {
    built = build_native_menu(model, lang);
  } catch (const AcceleratorError& e) {
    throw CommandError(e.what());
  }
  shell.state.tabs.with([&](auto& tabs) {
    auto it = tabs.find(call.webview_label);
    if (it == tabs.end()) return;  // a view without a tab record keeps nothing
    it->second.menu = std::move(built.menu);
    it->second.menu_items = std::move(built.registry);
  });
  if (is_front_tab(shell, call)) apply_tab_menu(shell, call.webview_label);
  call.responder->json(nullptr);
}

void menu_state(Shell& shell, fw::IpcCall& call) {
  auto states = nlohmann::json::parse(arg_text(call, "items"), nullptr, false);
  if (states.is_object()) {
    auto registry = shell.state.tabs.with([&](auto& tabs) {
      auto it = tabs.find(call.webview_label);
      return it == tabs.end() ? MenuRegistry{} : it->second.menu_items;
    });
    apply_menu_state(registry, states);
  }
  call.responder->json(nullptr);
}

}  // namespace shell::cmd
