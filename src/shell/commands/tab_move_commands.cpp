// Commands that open, close, reorder and move tabs across windows. Their bodies run on a worker;
// every window and web-view step is handed whole to the main thread, which answers when done.
#include <algorithm>

#include "framework/main_thread.h"
#include "shell/commands/args.h"
#include "shell/commands/bodies.h"
#include "shell/files/staging.h"
#include "shell/windows/close_tab.h"
#include "shell/windows/tab_moves.h"
#include "shell/windows/windows.h"

namespace shell::cmd {

namespace {

std::string existing_tab_window(AppState& state, const std::string& tab_id) {
  auto owner = tab_window(state, tab_id);
  if (!owner) throw CommandError("no such tab");
  return *owner;
}

// Moves the id to `to` within the window's strip; an id that is not in it changes nothing.
void reorder_in_window(AppState& state, const std::string& window, const std::string& tab_id, std::size_t to) {
  state.windows.with([&](auto& windows) {
    auto it = windows.find(window);
    if (it == windows.end()) return;
    auto& order = it->second.order;
    auto found = std::find(order.begin(), order.end(), tab_id);
    if (found == order.end()) return;
    order.erase(found);
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(std::min(to, order.size())), tab_id);
  });
}

bool has_several_tabs(AppState& state, const std::string& window) {
  return state.windows.with([&](auto& windows) {
    auto it = windows.find(window);
    return it != windows.end() && it->second.order.size() >= 2;
  });
}

}  // namespace

void tab_new(Shell& shell, fw::IpcCall& call) {
  std::vector<PendingFile> files;
  // A token that is not staged (never issued, or already used) is skipped.
  for (const auto& token : arg_text_list(call, "tokens"))
    if (auto file = take_staged(shell.state, token)) files.push_back(std::move(*file));
  fw::run_on_main([&] { open_tab(shell, call.window_label, std::move(files), true); });
  call.responder->json(nullptr);
}

void tab_close(Shell& shell, fw::IpcCall& call) {
  std::string tab_id = arg_text_or_null(call, "id").value_or(call.webview_label);
  fw::run_on_main([&] { close_tab(shell, tab_id, false); });
  call.responder->json(nullptr);
}

void new_window(Shell& shell, fw::IpcCall& call) {
  fw::run_on_main([&] { open_window_with_files(shell, {}); });
  call.responder->json(nullptr);
}

void tab_move(Shell& shell, fw::IpcCall& call) {
  std::string tab_id = arg_text(call, "id");
  std::size_t to = static_cast<std::size_t>(arg_uint(call, "to"));
  const std::string& window = call.window_label;
  auto owner = tab_window(shell.state, tab_id);
  if (!owner || *owner == window) {
    reorder_in_window(shell.state, window, tab_id, to);
    fw::run_on_main([&] { push_tab_list(shell, window); });
  } else {
    fw::run_on_main([&] { reparent_tab(shell, tab_id, window, to); });
  }
  call.responder->json(nullptr);
}

void tab_detach(Shell& shell, fw::IpcCall& call) {
  std::string tab_id = arg_text(call, "id");
  std::string source = existing_tab_window(shell.state, tab_id);
  DetachOutcome outcome = fw::run_on_main([&] { return detach_tab(shell, tab_id, source); });
  if (!outcome.failure.empty()) throw CommandError(outcome.failure);
  call.responder->json(outcome.answer);
}

void tab_to_window(Shell& shell, fw::IpcCall& call) {
  std::string tab_id = arg_text(call, "id");
  std::string source = existing_tab_window(shell.state, tab_id);
  // A window's only tab stays where it is.
  if (has_several_tabs(shell.state, source)) {
    std::string failure = fw::run_on_main([&] { return move_tab_to_new_window(shell, tab_id, source); });
    if (!failure.empty()) throw CommandError(failure);
  }
  call.responder->json(nullptr);
}

}  // namespace shell::cmd
