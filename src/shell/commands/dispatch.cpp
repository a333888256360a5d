/*
 * Maps command names to their bodies and runs them on the right thread. A call is looked up by
 * name, then its body either runs at once on the calling thread or moves to the worker pool; both
 * ways go through run_body, so failures are answered alike. The table is constant, which lets the
 * index and the queued work keep plain pointers into it.
 */
#include "shell/commands/dispatch.h"

#include <unordered_map>

#include "framework/main_thread.h"
#include "framework/thread_pool.h"
#include "shell/commands/args.h"
#include "shell/commands/bodies.h"

namespace shell {
namespace {

// An entry without a fourth value keeps its raw body in memory. A body that waits for a dialog,
// such as pick_files, is marked Async so that the wait does not hold up the calling thread.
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
    {"save_file", Runs::Async, cmd::save_file, RawBody::InFile},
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

// Every command by its name, built once. A lookup of any name, however long, either finds its
// command or nothing.
const std::unordered_map<std::string_view, const Command*>& commands_by_name() {
  // A local static is initialised once even when several threads arrive together, and is only read
  // afterwards, so lookups need no lock.
  static const auto table = [] {
    std::unordered_map<std::string_view, const Command*> t;
    for (const auto& c : kCommands) t.emplace(c.name, &c);
    return t;
  }();
  return table;
}

}  // namespace

std::span<const Command> command_table() { return kCommands; }

const Command* find_command(std::string_view name) {
  const auto& table = commands_by_name();
  const auto found = table.find(name);
  return found == table.end() ? nullptr : found->second;
}

bool takes_body_in_file(std::string_view name) {
  const Command* command = find_command(name);
  return command && command->raw_body == RawBody::InFile;
}

// The handler for std::exception must stay last, since it would also catch CommandError and put a
// prefix on a text meant to reach the page unchanged.
void run_body(const Command& command, Shell& shell, fw::IpcCall& call) {
  try {
    command.body(shell, call);
  } catch (const CommandError& e) {
    call.responder->fail(e.what());
  } catch (const fw::ClosedChannel& e) {
    // A main-thread step dropped unanswered: the page gets exactly this text.
    call.responder->fail(e.what());
  } catch (const std::exception& e) {
    // Unplanned errors name their command: "disk full" thrown in tab_new arrives as "tab_new: disk
    // full".
    call.responder->fail(std::string(command.name) + ": " + e.what());
  }
}

bool dispatch_command(Shell& shell, fw::IpcCall&& call) {
  const Command* command = find_command(call.command);
  // The call has not been moved from at this point, so the caller can still answer it.
  if (!command) return false;
  if (command->runs == Runs::Main) {
    run_body(*command, shell, call);
    return true;
  }
  // The work can outlive this function, so it takes the call over by move. The shell is held only
  // by reference and must exist until the work has finished. The lambda is mutable because the
  // body needs a call it can change.
  fw::worker_pool().spawn([command, &shell, call = std::move(call)]() mutable { run_body(*command, shell, call); });
  return true;
}

}  // namespace shell
