// What the shell does when a window gains focus, is asked to close, or is gone.
#pragma once

#include <string>

#include "shell/shell.h"

namespace shell {

enum class WindowEvent { Focused, CloseRequested, Destroyed };

// Returns true when a close request must be held back (the window stays open).
bool on_window_event(Shell& shell, const std::string& window, WindowEvent event);

}  // namespace shell
