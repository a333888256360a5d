/*
 * Moves a tab's web view between windows and keeps the window and tab records in step with the
 * window layer. reparent_tab does the move itself. detach_tab chooses the target from the pointer:
 * another window under it, or a new one placed by window_at_pointer; move_tab_to_new_window asks
 * for a new one without looking at the pointer. The state is changed in short with() steps, and
 * layer calls are made between them, not inside them.
 */
#include "shell/windows/tab_moves.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "shell/windows/close_tab.h"
#include "shell/windows/windows.h"

namespace shell {

namespace {

// Turns a zero or negative scale into none, so the fallbacks in window_at_pointer apply and
// nothing is divided by zero.
std::optional<double> positive(std::optional<double> scale) {
  if (scale && *scale > 0) return scale;
  return std::nullopt;
}

// Takes the tab out of its old window's strip; answers the neighbour to show there (when the
// tab was the shown one) and how many tabs the old window keeps.
struct LeftBehind {
  std::optional<std::string> neighbour;
  std::size_t remaining = 0;
};

LeftBehind leave_window(AppState& state, const std::string& window, const std::string& tab_id) {
  return state.windows.with([&](auto& windows) {
    LeftBehind left;
    auto it = windows.find(window);
    if (it == windows.end()) return left;
    WindowRecord& record = it->second;
    // Must come before the erase and the clearing of `active_tab`: close_neighbour needs both the
    // tab's place in the strip and the fact that it was shown.
    left.neighbour = close_neighbour(record, tab_id);
    record.order.erase(std::remove(record.order.begin(), record.order.end(), tab_id), record.order.end());
    if (record.active_tab == tab_id) record.active_tab.clear();
    left.remaining = record.order.size();
    return left;
  });
}

// An index past the end is cut to the end, so 9 in a strip of three appends. Without an index the
// tab lands just right of the shown one, or last when none is shown.
void join_window(AppState& state, const std::string& window, const std::string& tab_id, std::optional<std::size_t> index) {
  state.windows.with([&](auto& windows) {
    auto it = windows.find(window);
    if (it == windows.end()) return;
    auto& order = it->second.order;
    auto at = order.end();
    if (index) {
      at = order.begin() + static_cast<std::ptrdiff_t>(std::min(*index, order.size()));
    } else {
      auto active = std::find(order.begin(), order.end(), it->second.active_tab);
      if (!it->second.active_tab.empty() && active != order.end()) at = active + 1;
    }
    order.insert(at, tab_id);
  });
}

// A later fit of the moved web view, only while it is still that window's tab.
void refit_webview(Shell& shell, const std::string& tab_id, const std::string& window) {
  if (!shell.layer.has_window(window) || !shell.layer.has_webview(tab_id)) return;
  if (tab_window(shell.state, tab_id) != window) return;
  fit_webview(shell, window, tab_id);
}

void refit_after_reparent(Shell& shell, const std::string& tab_id, const std::string& window) {
  for (auto delay : kRefitDelays)
    shell.layer.run_later(delay, [&shell, tab_id, window] { refit_webview(shell, tab_id, window); });
}

// Closes a window that a move left without tabs; nothing in it is left to ask about.
void close_emptied_window(Shell& shell, const std::string& window) {
  shell.state.windows.with([&](auto& windows) {
    auto it = windows.find(window);
    if (it != windows.end()) it->second.close_confirmed = true;
  });
  shell.layer.close(window);
}

std::vector<std::string> other_windows(AppState& state, const std::string& window) {
  // The labels are copied out so that window_under can question the layer after the with() step
  // has ended.
  return state.windows.with([&](auto& windows) {
    std::vector<std::string> labels;
    for (const auto& [label, record] : windows)
      if (label != window) labels.push_back(label);
    return labels;
  });
}

std::optional<std::string> window_under(Shell& shell, const std::string& source, fw::Point pointer) {
  for (const auto& label : other_windows(shell.state, source))
    if (shell.layer.has_window(label) && cursor_in_window(shell.layer, label, pointer.x, pointer.y)) return label;
  return std::nullopt;
}

// A window without a record counts as having one tab at most, so detach_tab opens no new window
// for it.
bool only_tab(AppState& state, const std::string& window) {
  return state.windows.with([&](auto& windows) {
    auto it = windows.find(window);
    return it == windows.end() || it->second.order.size() < 2;
  });
}

}  // namespace

WindowGeometry window_at_pointer(fw::Point pointer, const std::optional<fw::Monitor>& monitor,
                                 std::optional<double> source_scale, std::optional<fw::Size> source_inner) {
  source_scale = positive(source_scale);
  std::optional<double> monitor_scale = monitor ? positive(monitor->scale) : std::nullopt;
  // The pointer and the monitor are converted with the monitor's scale, but the inner size with
  // the source window's own, since it was measured there: 2400 wide at scale 2 becomes 1200 even
  // when the new monitor has scale 1.
  double scale = monitor_scale.value_or(source_scale.value_or(1.0));
  double own_scale = source_scale.value_or(1.0);
  fw::Size size = source_inner ? fw::Size{source_inner->width / own_scale, source_inner->height / own_scale} : kDefaultInnerSize;
  fw::Point position{pointer.x / scale - kPointerInNewWindow.x, pointer.y / scale - kPointerInNewWindow.y};
  if (monitor) {
    double mx = monitor->position.x / scale, my = monitor->position.y / scale;
    double mw = monitor->size.width / scale, mh = monitor->size.height / scale;
    // The size is cut before the position is clamped, because the position's upper limit depends
    // on it. A monitor at 0 that is 1920 wide at scale 2 offers 960: a width of 1200 is cut to 960
    // and x becomes 0, while a width of 800 lets x range from 0 to 160.
    size.width = std::min(size.width, mw);
    size.height = std::min(size.height, mh - kMonitorBottomMargin);
    position.x = std::clamp(position.x, mx, mx + mw - size.width);
    // std::clamp needs an upper limit not below the lower one; the std::max guarantees that here.
    position.y = std::clamp(position.y, my, std::max(my, my + mh - size.height - kMonitorBottomMargin));
  }
  return {position, size};
}

bool cursor_in_window(const fw::WindowLayer& layer, const std::string& window, double x, double y) {
  auto position = layer.outer_position(window);
  auto size = layer.outer_size(window);
  auto minimized = layer.is_minimized(window);
  auto visible = layer.is_visible(window);
  if (!position || !size || !minimized || !visible || *minimized || !*visible) return false;
  // The frame on whole pixels, as the window system places it.
  double left = static_cast<double>(static_cast<long long>(position->x));
  double top = static_cast<double>(static_cast<long long>(position->y));
  // A negative size becomes 0 first, as converting a negative double to an unsigned type is
  // undefined; an empty frame then contains no point.
  double width = static_cast<double>(static_cast<unsigned long long>(std::max(0.0, size->width)));
  double height = static_cast<double>(static_cast<unsigned long long>(std::max(0.0, size->height)));
  // The right and bottom edges are left out, so windows side by side do not both claim the pixel
  // where they meet.
  return left <= x && x < left + width && top <= y && y < top + height;
}

void reparent_tab(Shell& shell, const std::string& tab_id, const std::string& target, std::optional<std::size_t> index) {
  auto old_window = tab_window(shell.state, tab_id);
  if (!old_window || *old_window == target) return;
  if (!shell.layer.has_webview(tab_id)) return;
  // The layer moves the web view before any record changes, so a failure here leaves the tab
  // recorded in its old window.
  std::string error = shell.layer.reparent_webview(tab_id, target);
  if (!error.empty()) {
    std::fprintf(stderr, "reparent: %s\n", error.c_str());
    return;
  }
  fit_webview(shell, target, tab_id);
  refit_after_reparent(shell, tab_id, target);

  LeftBehind left = leave_window(shell.state, *old_window, tab_id);
  shell.state.tabs.with([&](auto& tabs) { tabs[tab_id].window_label = target; });
  join_window(shell.state, target, tab_id, index);

  if (left.neighbour) select_tab(shell, *left.neighbour, false);
  bring_to_front(shell, target);
  shell.state.current_window.with([&](auto& current) { current = target; });
  select_tab(shell, tab_id, true);
  if (left.remaining > 0)
    push_tab_list(shell, *old_window);
  else
    close_emptied_window(shell, *old_window);
}

DetachOutcome detach_tab(Shell& shell, const std::string& tab_id, const std::string& source) {
  bool only = only_tab(shell.state, source);
  if (!shell.layer.has_window(source)) return {{}, "no window"};
  fw::PointerPosition pointer = shell.layer.pointer_position();
  if (!pointer.point) return {{}, pointer.error};
  const fw::Point at = *pointer.point;

  // While the pointer is still inside the source window, other windows overlapping it there are
  // not considered as targets.
  if (!cursor_in_window(shell.layer, source, at.x, at.y)) {
    if (auto target = window_under(shell, source, at)) {
      // Even a window's only tab moves this way; its window then closes.
      reparent_tab(shell, tab_id, *target, std::nullopt);
      return {"moved", {}};
    }
  }
  // Checked after the search for a target: a lone tab may join another window, but a new window
  // would merely replace the one it has.
  if (only) return {"only", {}};

  auto monitor = shell.layer.monitor_at(at);
  // When this finds no monitor either, window_at_pointer skips the fitting and keeps the plain
  // pointer position.
  if (!monitor) monitor = shell.layer.current_monitor(source);
  WindowGeometry geometry = window_at_pointer(at, monitor, shell.layer.scale_factor(source), shell.layer.inner_size(source));
  auto window = create_window(shell, geometry.position, geometry.inner_size);
  if (!window) return {{}, "window"};
  reparent_tab(shell, tab_id, *window, std::nullopt);
  return {"new", {}};
}

std::string move_tab_to_new_window(Shell& shell, const std::string& tab_id, const std::string& source) {
  std::optional<fw::Size> size;
  // If the source window is gone the size stays unset, and create_window is called with neither
  // position nor size.
  if (shell.layer.has_window(source)) size = logical_inner_size(shell.layer, source);
  auto window = create_window(shell, std::nullopt, size);
  if (!window) return "window";
  reparent_tab(shell, tab_id, *window, std::nullopt);
  return {};
}

}  // namespace shell
