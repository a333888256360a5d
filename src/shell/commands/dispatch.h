// The command table and its dispatcher: the one entry point for every call from a page.
#pragma once

#include <string_view>

#include "framework/ipc.h"
#include "shell/shell.h"

namespace shell {

enum class Runs { Main, Async };

// A body answers through call.responder, or throws CommandError whose text rejects the call.
using CommandBody = void (*)(Shell& shell, fw::IpcCall& call);

// Where a command's raw body waits while it arrives: commands that only write it to disk take it
// in a file, so the program never holds it in memory.
enum class RawBody { InMemory, InFile };

struct Command {
  std::string_view name;
  Runs runs;
  CommandBody body;
  RawBody raw_body = RawBody::InMemory;
};

// The program's commands, in table order.
std::span<const Command> command_table();

// Finds a command by name. Null for a name not in the table, whatever its length.
const Command* find_command(std::string_view name);

// True for a command whose raw body the transport keeps in a file (see RawBody).
bool takes_body_in_file(std::string_view name);

// Runs a matched command on this thread (main) or on the worker pool (async). Returns false,
// leaving the call unanswered, when the name is not one of the program's.
bool dispatch_command(Shell& shell, fw::IpcCall&& call);

// Runs a body and turns what it throws into the call's failure answer.
void run_body(const Command& command, Shell& shell, fw::IpcCall& call);

}  // namespace shell
