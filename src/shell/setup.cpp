/*
 * Start-up clears leftover protected files, then opens one window with the command line's files;
 * exit stops the helper before it clears the same files.
 */
#include "shell/setup.h"

#include "mip/helper_process.h"
#include "mip/paths.h"
#include "shell/launch/command_line.h"
#include "shell/windows/windows.h"

namespace shell {

void on_setup(Shell& shell, const std::vector<std::string>& args, const std::string& cwd) {
  // Nothing of an earlier run's protected documents survives a restart.
  mip::clear_mip_temp(*shell.mip);
  auto files = command_line_files(args, cwd);
  // Files queued by then follow the command line's own. Draining and setting `started` share one
  // lock, so nothing queued under it falls between them.
  shell.state.launch.with([&](LaunchQueue& q) {
    files.insert(files.end(), q.pending_open.begin(), q.pending_open.end());
    q.pending_open.clear();
    q.started = true;
  });
  open_window_with_files(shell, files);
}

void on_exit(Shell& shell) {
  mip::stop_helper(*shell.mip);
  mip::clear_mip_temp(*shell.mip);
}

}  // namespace shell
