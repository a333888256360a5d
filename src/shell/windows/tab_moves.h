// Moving tabs between windows: the one main-thread step that moves a tab's web view with its
// page into another window, the window opened at the pointer for a tab dropped outside its
// strip, and whether a screen point lies in a window.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "shell/shell.h"

namespace shell {

// The pointer lands this far (logical pixels) inside the top-left corner of a window opened for
// a dropped tab: over the new window's strip, where the tab was held.
inline constexpr fw::Point kPointerInNewWindow{140, 18};
// Kept free at the bottom of the monitor for the desktop's panel.
inline constexpr double kMonitorBottomMargin = 28;
// The window manager sizes a fresh or re-parented window late: the moved web view is fitted
// again after these delays.
inline constexpr std::chrono::milliseconds kRefitDelays[] = {std::chrono::milliseconds(120), std::chrono::milliseconds(620)};

struct WindowGeometry {
  fw::Point position;  // logical pixels
  fw::Size inner_size;  // logical pixels
};

// The window for a tab dropped at `pointer` (physical pixels): sized like its source window,
// the pointer at kPointerInNewWindow, kept on `monitor` when there is one. The source's scale
// and inner size (physical) may be unknown.
WindowGeometry window_at_pointer(fw::Point pointer, const std::optional<fw::Monitor>& monitor,
                                 std::optional<double> source_scale, std::optional<fw::Size> source_inner);

// True when the physical point lies in the window's outer frame and the window is shown and
// not minimized; false whenever one of these cannot be read.
bool cursor_in_window(const fw::WindowLayer& layer, const std::string& window, double x, double y);

// Main thread. Moves the tab into `target` at `index` (after the target's shown tab without
// one), shows it there with focus, brings the target to the front, and lets the old window show
// a neighbour, or close without a question when it is left empty. Failures are printed.
void reparent_tab(Shell& shell, const std::string& tab_id, const std::string& target, std::optional<std::size_t> index);

// A tab dropped away from its strip: "moved" into the window under the pointer, "new" into a
// window opened at the pointer, or "only" (nothing changes) for a window's only tab dropped over
// no other window. Main thread.
struct DetachOutcome {
  std::string answer;
  std::string failure;  // "no window", "window" or the pointer query's text; empty on success
};
DetachOutcome detach_tab(Shell& shell, const std::string& tab_id, const std::string& source);

// Moves the tab into a new window cascaded from the current one, as large as the source window
// (the default size when that cannot be read). Answers "window" when no window could be made,
// empty on success. Main thread.
std::string move_tab_to_new_window(Shell& shell, const std::string& tab_id, const std::string& source);

}  // namespace shell
