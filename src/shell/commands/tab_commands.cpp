// Commands that read or change the tabs of the caller's window.
#include "shell/commands/args.h"
#include "shell/commands/bodies.h"
#include "shell/windows/windows.h"

namespace shell::cmd {

void tab_list(Shell& shell, fw::IpcCall& call) {
  push_tab_list(shell, call.window_label);
  call.responder->json(nullptr);
}

void test_report(Shell&, fw::IpcCall& call) {
  // Accepted and dropped: nothing in the page reports through it.
  arg_text(call, "json");
  call.responder->json(nullptr);
}

}  // namespace shell::cmd
