// The page's command transport: a page POSTs to tarvo-ipc://localhost/<command> with named
// arguments as JSON or raw bytes with x-… headers, and gets JSON, bytes or a failure text back.
// The access policy is asked first, from the request's Origin header and the labels of the
// calling web view and its window; a refused call reaches no command.
#pragma once

#include <webkit2/webkit2.h>

#include "framework/gtk_window_layer.h"
#include "framework/ipc.h"

namespace fw {

inline constexpr const char* kIpcScheme = "tarvo-ipc";

class IpcScheme {
 public:
  IpcScheme(GtkWindowLayer& layer, AccessCheck access, CommandHandler commands);

  // Registers the scheme on the context. The handler runs on the main thread.
  void register_on(WebKitWebContext* context);

 private:
  struct Request;
  static void on_request(WebKitURISchemeRequest* request, gpointer self);
  void handle(WebKitURISchemeRequest* request);
  void dispatch(Request& request);
  void run_framework_command(FrameworkCommand command, const IpcCall& call);

  GtkWindowLayer& layer_;
  AccessCheck access_;
  CommandHandler commands_;
};

}  // namespace fw
