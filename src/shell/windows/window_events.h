// What the shell does when a window gains focus, is asked to close, or is gone.
#pragma once

#include <string>

#include "shell/shell.h"

namespace shell {

enum class WindowEvent { Focused, CloseRequested, Destroyed };

// Returns true when a close request must be held back (the window stays open): the user is
// asked first about tabs with unsaved changes.
bool on_window_event(Shell& shell, const std::string& window, WindowEvent event);

// The user's answer to the window's question: confirmed closes the window without asking again;
// cancelled changes nothing.
void confirm_window_close(Shell& shell, const std::string& window, bool confirmed);

}  // namespace shell
