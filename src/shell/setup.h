// Start-up and exit of the shell: the first window, the hand-over of early second launches, and
// the clean-up of temporary files.
#pragma once

#include <string>
#include <vector>

#include "shell/shell.h"

namespace shell {

void on_setup(Shell& shell, const std::vector<std::string>& args, const std::string& cwd);
void on_exit(Shell& shell);

}  // namespace shell
