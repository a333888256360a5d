#include "shell/windows/window_events.h"

namespace shell {

namespace {

void forget_window(Shell& shell, const std::string& window) {
  shell.state.with_windows_and_tabs([&](auto& windows, auto& tabs) {
    auto it = windows.find(window);
    if (it == windows.end()) return;
    for (const auto& id : it->second.order) tabs.erase(id);
    windows.erase(it);
  });
  shell.state.current_window.with([&](auto& current) {
    if (current == window) current.reset();
  });
}

}  // namespace

bool on_window_event(Shell& shell, const std::string& window, WindowEvent event) {
  switch (event) {
    case WindowEvent::Focused:
      shell.state.current_window.with([&](auto& current) { current = window; });
      return false;
    case WindowEvent::CloseRequested:
      return false;
    case WindowEvent::Destroyed:
      forget_window(shell, window);
      return false;
  }
  return false;
}

}  // namespace shell
