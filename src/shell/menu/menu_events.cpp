/*
 * Looks up a tab's menu and routes a clicked item's id to the window layer or to a page.
 */
#include "shell/menu/menu_events.h"
#include "framework/json_text.h"

#include "shell/windows/windows.h"

namespace shell {

// Null stands for an unknown tab as well as a missing menu.
std::shared_ptr<const NativeMenu> apply_tab_menu(Shell& shell, const std::string& tab_id) {
  return shell.state.tabs.with([&](auto& tabs) -> std::shared_ptr<const NativeMenu> {
    auto it = tabs.find(tab_id);
    return it == tabs.end() ? nullptr : it->second.menu;
  });
}

void on_menu_event(Shell& shell, const std::string& item_id) {
  auto window = shell.state.current_window.with([](auto& w) { return w; });
  if (item_id == kCloseWindowId) {
    if (window) shell.layer.close(*window);
    return;
  }
  // Close Window has returned by now, so this fallback to the first window record serves page
  // items only and cannot close a window that is not current.
  if (!window) {
    window = shell.state.windows.with([](auto& windows) {
      return windows.empty() ? std::optional<std::string>() : std::optional<std::string>(windows.begin()->first);
    });
  }
  if (!window) return;
  auto tab = active_tab_id(shell, *window);
  if (!tab) return;
  shell.layer.call_page_function(*tab, "__tarvoMenu",
                                 fw::json_text(item_id));
}

}  // namespace shell
