// The installed fonts for the page, listed once per process.
#include "shell/commands/args.h"
#include "shell/commands/bodies.h"
#include "shell/fonts/system_fonts.h"

namespace shell::cmd {

void system_fonts(Shell&, fw::IpcCall& call) { call.responder->json(to_json(system_font_list())); }

void font_bytes(Shell&, fw::IpcCall& call) {
  auto id = arg_uint(call, "id");
  fw::Bytes bytes;
  if (auto error = read_font_file(system_font_list(), id, bytes); !error.empty()) throw CommandError(error);
  call.responder->bytes(std::move(bytes));
}

}  // namespace shell::cmd
