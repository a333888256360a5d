// The questions asked before unsaved changes are discarded, in the page's language.
#pragma once

#include <string>
#include <vector>

#include "framework/dialogs.h"
#include "shell/app_state.h"

namespace shell {

// Closing a window whose tabs `dirty_names` (in strip order, never empty) have unsaved changes.
fw::MessageRequest window_close_question(AppState& state, const std::string& window,
                                         const std::vector<std::string>& dirty_names);

// Closing a tab named `name` that has unsaved changes.
fw::MessageRequest tab_close_question(AppState& state, const std::string& window, const std::string& name);

}  // namespace shell
