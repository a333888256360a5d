// The drag ghost: the page turns it on when a tab drag starts and off when it ends.
#include "shell/commands/args.h"
#include "shell/commands/bodies.h"
#include "shell/ghost/drag_ghost.h"

namespace shell::cmd {

void drag_ghost(Shell& shell, fw::IpcCall& call) {
  bool on = arg_bool(call, "on");
  std::string html = arg_text_or_null(call, "html").value_or("");
  fw::Size size{arg_number_or_null(call, "w").value_or(kGhostDefaultSize.width),
                arg_number_or_null(call, "h").value_or(kGhostDefaultSize.height)};
  if (on)
    drag_ghost_on(shell.layer, html, size);
  else
    drag_ghost_off(shell.layer);
  call.responder->json(nullptr);
}

}  // namespace shell::cmd
