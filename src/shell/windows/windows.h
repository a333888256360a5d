// Document windows and their tab web views, kept in step with the window and tab records.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/shell.h"

namespace shell {

inline constexpr fw::Size kDefaultInnerSize{1280, 880};
inline constexpr fw::Size kMinInnerSize{720, 540};
inline constexpr double kCascadeOffset = 28;
inline constexpr const char* kDefaultTitle = "Tarvo";

// Returns the new window's label, or none when the window could not be made.
std::optional<std::string> create_window(Shell& shell, std::optional<fw::Point> position = std::nullopt,
                                         std::optional<fw::Size> inner_size = std::nullopt);
std::optional<std::string> open_window_with_files(Shell& shell, const std::vector<std::string>& files);
// Returns the new tab's id, or none.
std::optional<std::string> open_tab(Shell& shell, const std::string& window, std::vector<PendingFile> files, bool activate);
void select_tab(Shell& shell, const std::string& tab_id, bool focus);
void fit_webview(Shell& shell, const std::string& window, const std::string& webview);
std::optional<std::string> active_tab_id(Shell& shell, const std::string& window);
void bring_to_front(Shell& shell, const std::string& window);
void push_tab_list(Shell& shell, const std::string& window);
// Removes a tab's record and its place in the window's strip (tabs first, then windows).
void forget_tab(Shell& shell, const std::string& window, const std::string& id);

// The window that holds the tab; none for a tab without a record.
std::optional<std::string> tab_window(AppState& state, const std::string& tab_id);

// A window's inner size in logical pixels; none when its size or scale cannot be read.
std::optional<fw::Size> logical_inner_size(const fw::WindowLayer& layer, const std::string& window);

// Where a new window goes when none is asked for: cascaded from the current window, or
// nowhere in particular (the window system decides) when that window is maximized or unreadable.
std::optional<fw::Point> cascade_position(Shell& shell);
// The tab list of a window as the page receives it.
nlohmann::ordered_json tab_list_json(const WindowRecord& window, const std::map<std::string, TabRecord>& tabs);

}  // namespace shell
