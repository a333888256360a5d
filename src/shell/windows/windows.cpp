/*
 * Makes windows and tab web views and keeps them in line with the window and tab records. open_tab
 * stores a tab's record, places its id in the window's order and creates the web view; select_tab
 * then shows that tab, hides its neighbours and has push_tab_list send the new list to the
 * window's pages. The functions copy what they need out of the state callbacks and call the window
 * layer after those have returned.
 */
#include "shell/windows/windows.h"
#include "framework/json_text.h"

#include <algorithm>
#include <cstdio>

#include "shell/menu/menu_events.h"

namespace shell {

std::optional<fw::Point> cascade_position(Shell& shell) {
  auto current = shell.state.current_window.with([](auto& w) { return w; });
  if (!current || !shell.layer.has_window(*current)) return std::nullopt;
  auto pos = shell.layer.outer_position(*current);
  auto maximized = shell.layer.is_maximized(*current);
  auto scale = shell.layer.scale_factor(*current);
  if (!pos || !maximized || !scale || *maximized || *scale <= 0) return std::nullopt;
  // The layer's position is in physical pixels, the result in logical ones: (300, 150) at scale
  // 1.5 becomes (200, 100), then (228, 128) with the offset.
  return fw::Point{pos->x / *scale + kCascadeOffset, pos->y / *scale + kCascadeOffset};
}

std::optional<std::string> create_window(Shell& shell, std::optional<fw::Point> position, std::optional<fw::Size> inner_size) {
  std::string label = shell.state.next_label("w");
  fw::WindowParams desc{label, kDefaultTitle, position ? position : cascade_position(shell),
                      inner_size.value_or(kDefaultInnerSize), kMinInnerSize};
  std::string error = shell.layer.create_window(desc);
  if (!error.empty()) {
    std::fprintf(stderr, "window: %s\n", error.c_str());
    return std::nullopt;
  }
  // Recorded once the window exists, so a failed creation leaves no record; open_tab needs this
  // entry and gives up without it.
  shell.state.windows.with([&](auto& windows) { windows[label] = WindowRecord{}; });
  return label;
}

std::optional<std::string> open_window_with_files(Shell& shell, const std::vector<std::string>& files) {
  auto window = create_window(shell);
  if (!window) return std::nullopt;
  if (files.empty()) {
    open_tab(shell, *window, {}, true);
  } else {
    // The first file is shown and the others are appended behind it, hidden, in the given order.
    // If the first cannot be opened, the next one that can finds no active tab and is shown
    // instead.
    for (std::size_t i = 0; i < files.size(); ++i) open_tab(shell, *window, {OnDisk{files[i]}}, i == 0);
  }
  return window;
}

void forget_tab(Shell& shell, const std::string& window, const std::string& id) {
  shell.state.tabs.with([&](auto& tabs) { tabs.erase(id); });
  shell.state.windows.with([&](auto& windows) {
    auto it = windows.find(window);
    if (it == windows.end()) return;
    auto& order = it->second.order;
    // active_tab is left as it is, so a caller that removes the shown tab has to select another
    // one itself.
    order.erase(std::remove(order.begin(), order.end(), id), order.end());
  });
}

std::optional<std::string> tab_window(AppState& state, const std::string& tab_id) {
  return state.tabs.with([&](auto& tabs) -> std::optional<std::string> {
    auto it = tabs.find(tab_id);
    if (it == tabs.end()) return std::nullopt;
    return it->second.window_label;
  });
}

std::optional<fw::Size> logical_inner_size(const fw::WindowLayer& layer, const std::string& window) {
  auto size = layer.inner_size(window);
  auto scale = layer.scale_factor(window);
  if (!size || !scale || *scale <= 0) return std::nullopt;
  // For example, 1920 x 1320 physical pixels at scale 1.5 give 1280 x 880.
  return fw::Size{size->width / *scale, size->height / *scale};
}

std::optional<std::string> open_tab(Shell& shell, const std::string& window, std::vector<PendingFile> files, bool activate) {
  std::string id = shell.state.next_label("t");
  TabRecord record;
  record.window_label = window;
  record.name = files.empty() ? std::string() : pending_file_name(files.front());
  record.doc = !files.empty();
  // Moved last, because the name and the doc flag above still read the list.
  record.pending_files = std::move(files);
  shell.state.tabs.with([&](auto& tabs) { tabs[id] = std::move(record); });

  bool had_active = false;
  bool placed = shell.state.windows.with([&](auto& windows) {
    auto it = windows.find(window);
    if (it == windows.end()) return false;
    auto& w = it->second;
    // Read before the new tab is selected; it later decides whether a background tab may stay
    // hidden.
    had_active = !w.active_tab.empty();
    auto at = w.order.end();
    if (activate) {
      auto active = std::find(w.order.begin(), w.order.end(), w.active_tab);
      // With t1, t2, t3 in the strip and t1 active, an activated t4 gives t1, t4, t2, t3; a
      // background t4 goes to the end.
      if (!w.active_tab.empty() && active != w.order.end()) at = active + 1;
    }
    w.order.insert(at, id);
    return true;
  });
  if (!placed) {
    // No window record: the tab cannot belong anywhere, so its record goes too.
    shell.state.tabs.with([&](auto& tabs) { tabs.erase(id); });
    return std::nullopt;
  }

  fw::WebViewParams desc{id, window, shell.page_url, shell.bridge_script, {0, 0},
                        logical_inner_size(shell.layer, window).value_or(kDefaultInnerSize)};
  // The record and the place in the strip already exist here, so a failure has to take both back.
  std::string error = shell.layer.create_webview(desc);
  if (!error.empty()) {
    std::fprintf(stderr, "tab: %s\n", error.c_str());
    forget_tab(shell, window, id);
    return std::nullopt;
  }
  // A background tab is still selected when the window had no active tab, since nothing else would
  // be shown. This branch sends the list itself; select_tab does so at its end.
  if (!activate && had_active) {
    shell.layer.hide_webview(id);
    push_tab_list(shell, window);
  } else {
    select_tab(shell, id, true);
  }
  return id;
}

void select_tab(Shell& shell, const std::string& tab_id, bool focus) {
  std::string window, title;
  std::vector<std::string> others;
  bool shield = false;
  bool found = shell.state.with_windows_and_tabs([&](auto& windows, auto& tabs) {
    auto tab = tabs.find(tab_id);
    if (tab == tabs.end()) return false;
    auto win = windows.find(tab->second.window_label);
    if (win == windows.end()) return false;
    window = win->first;
    win->second.active_tab = tab_id;
    for (const auto& id : win->second.order)
      if (id != tab_id) others.push_back(id);
    title = tab->second.title.empty() ? kDefaultTitle : tab->second.title;
    shield = tab->second.shield;
    return true;
  });
  if (!found) return;
  // The chosen view is shown before the others are hidden, so switching does not pass through a
  // state with all of them hidden.
  if (shell.layer.has_webview(tab_id)) shell.layer.show_webview(tab_id, focus);
  for (const auto& id : others)
    if (shell.layer.has_webview(id)) shell.layer.hide_webview(id);
  if (shell.layer.has_window(window)) {
    shell.layer.set_title(window, title);
    // Protection applies to the whole window, so it follows the tab on show: selecting a tab
    // without the shield lifts it again.
    shell.layer.set_content_protected(window, shield);
  }
  auto current = shell.state.current_window.with([](auto& w) { return w; });
  // Selecting a tab in a window that is not current leaves the menu alone; window_focused applies
  // it once that window gains focus.
  if (!current || *current == window) apply_tab_menu(shell, tab_id);
  push_tab_list(shell, window);
}

void fit_webview(Shell& shell, const std::string& window, const std::string& webview) {
  auto size = shell.layer.inner_size(window);
  if (size) shell.layer.set_webview_bounds(webview, {0, 0}, *size);
}

std::optional<std::string> active_tab_id(Shell& shell, const std::string& window) {
  auto active = shell.state.windows.with([&](auto& windows) {
    auto it = windows.find(window);
    // A missing window and a window without an active tab both end up as none.
    return it == windows.end() ? std::string() : it->second.active_tab;
  });
  if (active.empty()) return std::nullopt;
  return active;
}

void bring_to_front(Shell& shell, const std::string& window) {
  shell.layer.unminimize(window);
  shell.layer.show(window);
  shell.layer.focus(window);
}

nlohmann::ordered_json tab_list_json(const WindowRecord& window, const std::map<std::string, TabRecord>& tabs) {
  auto list = nlohmann::ordered_json::array();
  for (const auto& id : window.order) {
    auto it = tabs.find(id);
    // An id without a tab record is left out of the list.
    if (it == tabs.end()) continue;
    nlohmann::ordered_json entry;
    entry["id"] = id;
    entry["name"] = it->second.name;
    entry["dirty"] = it->second.dirty;
    entry["doc"] = it->second.doc;
    entry["active"] = id == window.active_tab;
    list.push_back(entry);
  }
  return list;
}

void push_tab_list(Shell& shell, const std::string& window) {
  std::string json;
  std::vector<std::string> order;
  bool found = shell.state.with_windows_and_tabs([&](auto& windows, auto& tabs) {
    auto win = windows.find(window);
    if (win == windows.end()) return false;
    json = fw::json_text(tab_list_json(win->second, tabs));
    order = win->second.order;
    return true;
  });
  if (!found) return;
  // Hidden tabs get the list too, so each page's copy is up to date when it is shown.
  for (const auto& id : order)
    if (shell.layer.has_webview(id)) shell.layer.call_page_function(id, "__tarvoTabs", json);
}

}  // namespace shell
