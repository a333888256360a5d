/*
 * Closes a tab in two passes when it has unsaved changes: the first shows it and asks, and a
 * confirmed answer calls close_tab again with `force`. The closing pass reads the strip around the
 * tab, puts another tab in its place where needed, and only then drops the record and the web
 * view. Facts are copied out of the shared state first, so no layer call runs inside a with()
 * step.
 */
#include "shell/windows/close_tab.h"

#include <algorithm>

#include "shell/windows/close_questions.h"
#include "shell/windows/windows.h"

namespace shell {

namespace {

struct TabFacts {
  std::string window;
  std::string name;
  bool dirty = false;
};

std::optional<TabFacts> tab_facts(Shell& shell, const std::string& tab_id) {
  return shell.state.tabs.with([&](auto& tabs) -> std::optional<TabFacts> {
    auto it = tabs.find(tab_id);
    if (it == tabs.end()) return std::nullopt;
    return TabFacts{it->second.window_label, it->second.name, it->second.dirty};
  });
}

void ask_before_closing(Shell& shell, const std::string& tab_id, const TabFacts& tab) {
  if (shell.layer.has_window(tab.window)) select_tab(shell, tab_id, true);
  auto question = tab_close_question(shell.state, tab.window, tab.name);
  // The answer may come after the tab is gone, so the callback keeps only the id, and close_tab
  // looks it up afresh. `shell` is held by reference and must outlive the dialog.
  shell.layer.dialogs().message(question, [&shell, tab_id](bool confirmed) {
    if (confirmed) close_tab(shell, tab_id, true);
  });
}

// What the window looks like around the closing tab.
struct Surroundings {
  bool window_found = false;
  bool only_tab = false;
  std::optional<std::string> neighbour;
};

Surroundings surroundings(Shell& shell, const std::string& window, const std::string& tab_id) {
  return shell.state.windows.with([&](auto& windows) {
    Surroundings around;
    auto it = windows.find(window);
    if (it == windows.end()) return around;
    const auto& order = it->second.order;
    around.window_found = true;
    around.only_tab = order.size() == 1 && order.front() == tab_id;
    around.neighbour = close_neighbour(it->second, tab_id);
    return around;
  });
}

}  // namespace

std::optional<std::string> close_neighbour(const WindowRecord& window, const std::string& tab_id) {
  // Closing a tab in the background leaves the shown one as it is. With order a, b, c, closing a
  // shown b gives c, and closing a shown c gives b.
  if (window.active_tab != tab_id) return std::nullopt;
  const auto& order = window.order;
  auto found = std::find(order.begin(), order.end(), tab_id);
  std::size_t i = found == order.end() ? 0 : static_cast<std::size_t>(found - order.begin());
  if (i + 1 < order.size()) return order[i + 1];
  if (i > 0) return order[i - 1];
  return std::nullopt;
}

void close_tab(Shell& shell, const std::string& tab_id, bool force) {
  auto tab = tab_facts(shell, tab_id);
  if (!tab) return;
  if (tab->dirty && !force) {
    ask_before_closing(shell, tab_id, *tab);
    return;
  }
  // Taken before open_tab or select_tab can change the strip and the shown tab that the answer
  // depends on.
  auto around = surroundings(shell, tab->window, tab_id);
  bool window_exists = around.window_found && shell.layer.has_window(tab->window);
  // A window never loses its last tab this way: an empty one takes its place first.
  if (around.only_tab && window_exists)
    open_tab(shell, tab->window, {}, true);
  else if (around.neighbour)
    select_tab(shell, *around.neighbour, true);
  forget_tab(shell, tab->window, tab_id);
  shell.layer.close_webview(tab_id);
  push_tab_list(shell, tab->window);
}

}  // namespace shell
