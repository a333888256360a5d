#include "shell/launch/second_launch.h"

#include "shell/launch/command_line.h"
#include "shell/windows/windows.h"

namespace shell {

namespace {

// False once start-up has drained the queue: the files are then opened here and now.
bool queue_until_started(Shell& shell, const std::vector<std::string>& files) {
  return shell.state.launch.with([&](LaunchQueue& queue) {
    if (queue.started) return false;
    queue.pending_open.insert(queue.pending_open.end(), files.begin(), files.end());
    return true;
  });
}

// An empty tab that is shown, untouched and not waiting for files takes the file. Answers
// whether it did, and whether its page already asked for its files (and so must be told).
struct Reuse {
  bool reused = false;
  bool ready = false;
};

Reuse give_to_empty_tab(Shell& shell, const std::string& tab, const std::string& path) {
  return shell.state.tabs.with([&](auto& tabs) {
    auto it = tabs.find(tab);
    if (it == tabs.end()) return Reuse{};
    TabRecord& record = it->second;
    if (record.doc || record.dirty || !record.pending_files.empty()) return Reuse{};
    OnDisk file{path};
    record.doc = true;
    record.name = pending_file_name(file);
    record.pending_files.push_back(std::move(file));
    return Reuse{true, record.ready};
  });
}

void open_in_window(Shell& shell, const std::string& window, const std::string& path) {
  if (auto shown = active_tab_id(shell, window)) {
    Reuse reuse = give_to_empty_tab(shell, *shown, path);
    if (reuse.reused) {
      // A page that has taken its files once is told that more are waiting; one still loading
      // takes them with its first request.
      if (reuse.ready) shell.layer.call_page_function(*shown, "__tarvoOpen", "");
      push_tab_list(shell, window);
      return;
    }
  }
  open_tab(shell, window, {OnDisk{path}}, true);
}

}  // namespace

std::optional<std::string> launch_target_window(Shell& shell) {
  auto current = shell.state.current_window.with([](auto& w) { return w; });
  return shell.state.windows.with([&](auto& windows) -> std::optional<std::string> {
    if (current && windows.count(*current)) return current;
    if (windows.empty()) return std::nullopt;
    return windows.begin()->first;
  });
}

void open_second_launch_files(Shell& shell, const std::vector<std::string>& args, const std::string& cwd) {
  auto files = command_line_files(args, cwd);
  if (files.empty()) {
    if (auto window = launch_target_window(shell))
      bring_to_front(shell, *window);
    else
      open_window_with_files(shell, {});
    return;
  }
  if (queue_until_started(shell, files)) return;
  auto window = launch_target_window(shell);
  if (!window) {
    open_window_with_files(shell, files);
    return;
  }
  for (const auto& path : files) open_in_window(shell, *window, path);
  bring_to_front(shell, *window);
}

}  // namespace shell
