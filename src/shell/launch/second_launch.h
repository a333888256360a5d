// Files handed over by a later start of the program, opened in the running one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace shell {

// Opens the openable files among `args` (relative to `cwd`): queued until start-up is done, then
// the first into the shown empty tab when there is one, the others in new tabs of the current
// window. Without files the current window only comes to the front.
void open_second_launch_files(Shell& shell, const std::vector<std::string>& args, const std::string& cwd);

// The window that receives them: the current window while it has a record, else the first window
// record; none when there is no window.
std::optional<std::string> launch_target_window(Shell& shell);

}  // namespace shell
