// Closing one tab: asking first when it has unsaved changes, keeping its window non-empty and a
// neighbour shown.
#pragma once

#include <optional>
#include <string>

#include "shell/shell.h"

namespace shell {

// Closes the tab; unless `force`, a tab with unsaved changes is shown and the user is asked
// first (the answer closes it later). Main thread: a worker hands the call over with
// fw::run_on_main.
void close_tab(Shell& shell, const std::string& tab_id, bool force);

// The tab shown after `tab_id` closes: for the shown tab its right neighbour, else its left one;
// none for a tab that is not shown or has no neighbour.
std::optional<std::string> close_neighbour(const WindowRecord& window, const std::string& tab_id);

}  // namespace shell
