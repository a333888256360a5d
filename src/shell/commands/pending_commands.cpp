// Commands whose features have not landed yet: they are matched, and answer that they are not
// available, so every page call settles.
#include "shell/commands/args.h"
#include "shell/commands/bodies.h"

namespace shell::cmd {

namespace {
[[noreturn]] void not_available(const fw::IpcCall& call) {
  throw CommandError(call.command + ": not available in this version");
}
}  // namespace

void install_update(Shell&, fw::IpcCall& call) { not_available(call); }

}  // namespace shell::cmd
