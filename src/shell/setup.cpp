#include "shell/setup.h"

#include <filesystem>
#include <system_error>

#include "shell/config.h"
#include "shell/launch/command_line.h"
#include "shell/windows/windows.h"

namespace shell {

namespace fs = std::filesystem;

std::string mip_tmp_dir() { return app_data_dir() + "/mip-tmp"; }

namespace {
void remove_mip_tmp() {
  std::error_code ignored;
  fs::remove_all(mip_tmp_dir(), ignored);
}
}  // namespace

void on_setup(Shell& shell, const std::vector<std::string>& args, const std::string& cwd) {
  remove_mip_tmp();
  auto files = command_line_files(args, cwd);
  shell.state.launch.with([&](LaunchQueue& q) {
    files.insert(files.end(), q.pending_open.begin(), q.pending_open.end());
    q.pending_open.clear();
    q.started = true;
  });
  open_window_with_files(shell, files);
}

void on_exit(Shell&) {
  // The protection helper is stopped here once it exists; its temporary files go either way.
  remove_mip_tmp();
}

}  // namespace shell
