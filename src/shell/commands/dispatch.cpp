#include "shell/commands/dispatch.h"

#include <array>
#include <cstring>
#include <vector>

#include "framework/main_thread.h"
#include "framework/thread_pool.h"
#include "shell/commands/args.h"
#include "shell/commands/bodies.h"

namespace shell {
namespace {

constexpr Command kCommands[] = {
    {"app_info", Runs::Main, cmd::app_info},
    {"tab_list", Runs::Main, cmd::tab_list},
    {"doc_state", Runs::Main, cmd::doc_state},
    {"take_open_files", Runs::Main, cmd::take_open_files},
    {"read_open_file", Runs::Main, cmd::read_open_file},
    {"system_fonts", Runs::Main, cmd::system_fonts},
    {"reveal", Runs::Main, cmd::reveal},
    {"win_control", Runs::Main, cmd::win_control},
    {"test_report", Runs::Main, cmd::test_report},
    {"print_page", Runs::Main, cmd::print_page},
    {"tab_select", Runs::Main, cmd::tab_select},
    {"sync_scroll", Runs::Main, cmd::sync_scroll},
    {"menu_set", Runs::Main, cmd::menu_set},
    {"menu_state", Runs::Main, cmd::menu_state},
    {"font_bytes", Runs::Main, cmd::font_bytes},
    {"stage_file", Runs::Main, cmd::stage_file},
    {"pick_files", Runs::Async, cmd::pick_files},
    {"save_file", Runs::Async, cmd::save_file},
    {"install_update", Runs::Async, cmd::install_update},
    {"new_window", Runs::Async, cmd::new_window},
    {"tab_new", Runs::Async, cmd::tab_new},
    {"tab_close", Runs::Async, cmd::tab_close},
    {"tab_move", Runs::Async, cmd::tab_move},
    {"tab_detach", Runs::Async, cmd::tab_detach},
    {"tab_to_window", Runs::Async, cmd::tab_to_window},
    {"drag_ghost", Runs::Async, cmd::drag_ghost},
    {"mip_info", Runs::Async, cmd::mip_info},
    {"mip_config", Runs::Main, cmd::mip_config},
    {"mip_signout", Runs::Async, cmd::mip_signout},
    {"mip_open", Runs::Async, cmd::mip_open},
    {"mip_data", Runs::Main, cmd::mip_data},
    {"mip_save", Runs::Async, cmd::mip_save},
    {"mip_close", Runs::Main, cmd::mip_close},
    {"mip_shield", Runs::Main, cmd::mip_shield},
};

// Names are 6 to 15 characters long; the shortest is reveal, the longest take_open_files.
constexpr std::size_t kMinName = 6, kMaxName = 15;

using ByLength = std::array<std::vector<const Command*>, kMaxName + 1>;

const ByLength& commands_by_length() {
  static const ByLength table = [] {
    ByLength t;
    for (const auto& c : kCommands) t[c.name.size()].push_back(&c);
    return t;
  }();
  return table;
}

std::uint64_t word_of(std::string_view eight) {
  std::uint64_t w;
  std::memcpy(&w, eight.data(), sizeof w);
  return w;
}

}  // namespace

std::span<const Command> command_table() { return kCommands; }

const Command* find_command(std::string_view name) {
  if (name.size() < kMinName || name.size() > kMaxName) return nullptr;
  for (const Command* c : commands_by_length()[name.size()]) {
    // Eight-letter names fit one machine word.
    if (name.size() == 8 ? word_of(c->name) == word_of(name) : c->name == name) return c;
  }
  return nullptr;
}

void run_body(const Command& command, Shell& shell, fw::IpcCall& call) {
  try {
    command.body(shell, call);
  } catch (const CommandError& e) {
    call.responder->fail(e.what());
  } catch (const fw::ClosedChannel& e) {
    // A main-thread step dropped unanswered: the page gets exactly this text.
    call.responder->fail(e.what());
  } catch (const std::exception& e) {
    call.responder->fail(std::string(command.name) + ": " + e.what());
  }
}

bool dispatch_command(Shell& shell, fw::IpcCall&& call) {
  const Command* command = find_command(call.command);
  if (!command) return false;
  if (command->runs == Runs::Main) {
    run_body(*command, shell, call);
    return true;
  }
  fw::worker_pool().spawn([command, &shell, call = std::move(call)]() mutable { run_body(*command, shell, call); });
  return true;
}

}  // namespace shell
