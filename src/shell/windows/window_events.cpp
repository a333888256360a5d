/*
 * Keeps the shell's records in step with window events and holds back a close that would lose
 * unsaved changes. A close request with dirty tabs raises a question and is stopped; a confirmed
 * answer marks the window's record and closes again, and the mark lets that second request
 * through. The records stay until the window is destroyed.
 */
#include "shell/windows/window_events.h"

#include <optional>
#include <vector>

#include "shell/menu/menu_events.h"
#include "shell/windows/close_questions.h"
#include "shell/windows/windows.h"

namespace shell {

namespace {

void window_focused(Shell& shell, const std::string& window) {
  shell.state.current_window.with([&](auto& current) { current = window; });
  if (auto tab = active_tab_id(shell, window)) apply_tab_menu(shell, *tab);
}

void forget_window(Shell& shell, const std::string& window) {
  shell.state.with_windows_and_tabs([&](auto& windows, auto& tabs) {
    auto it = windows.find(window);
    if (it == windows.end()) return;
    // The tabs go first because the list being walked belongs to the window record that is erased
    // next.
    for (const auto& id : it->second.order) tabs.erase(id);
    windows.erase(it);
  });
  shell.state.current_window.with([&](auto& current) {
    // Another window may have gained focus already, and its label must stay.
    if (current == window) current.reset();
  });
}

// The names of the window's tabs with unsaved changes, in strip order; none when the window has
// no record (such as the drag ghost) or the user already confirmed its close.
std::optional<std::vector<std::string>> unsaved_tab_names(Shell& shell, const std::string& window) {
  return shell.state.with_windows_and_tabs([&](auto& windows, auto& tabs) -> std::optional<std::vector<std::string>> {
    auto it = windows.find(window);
    if (it == windows.end() || it->second.close_confirmed) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& id : it->second.order) {
      auto tab = tabs.find(id);
      if (tab == tabs.end() || !tab->second.dirty) continue;
      names.push_back(tab->second.name.empty() ? kDefaultTitle : tab->second.name);
    }
    return names;
  });
}

// The dialog's callback can run after this call has returned, so it keeps its own copy of the
// label; the shell is held by reference and must still exist then.
bool hold_close_for_question(Shell& shell, const std::string& window) {
  auto names = unsaved_tab_names(shell, window);
  if (!names || names->empty()) return false;
  // The close is stopped now; the answer arrives later and closes the window again if confirmed.
  shell.layer.dialogs().message(window_close_question(shell.state, window, *names),
                                [&shell, window](bool confirmed) { confirm_window_close(shell, window, confirmed); });
  return true;
}

}  // namespace

void confirm_window_close(Shell& shell, const std::string& window, bool confirmed) {
  if (!confirmed) return;
  shell.state.windows.with([&](auto& windows) {
    // The window may be gone by the time the answer comes, so it is looked up and no record is
    // made for it.
    auto it = windows.find(window);
    if (it != windows.end()) it->second.close_confirmed = true;
  });
  // Must follow the mark, or the new close request would raise the question again.
  shell.layer.close(window);
}

bool on_window_event(Shell& shell, const std::string& window, WindowEvent event) {
  switch (event) {
    case WindowEvent::Focused:
      window_focused(shell, window);
      return false;
    case WindowEvent::CloseRequested:
      return hold_close_for_question(shell, window);
    case WindowEvent::Destroyed:
      forget_window(shell, window);
      return false;
  }
  return false;
}

}  // namespace shell
