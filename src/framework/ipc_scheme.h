// The page's command transport: a page POSTs to tarvo-ipc://localhost/<command> with named
// arguments as JSON or raw bytes with x-… headers, and gets JSON, bytes or a failure text back.
// The access policy is asked first, from the request's Origin header and the labels of the
// calling web view and its window; a refused call reaches no command.
#pragma once

#include <webkit2/webkit2.h>

#include "framework/gtk_window_layer.h"
#include "framework/ipc.h"
#include "framework/request_body.h"

#include <map>
#include <memory>
#include <string>

namespace fw {

inline constexpr const char* kIpcScheme = "tarvo-ipc";

// Where raw bodies go while they arrive: commands named by `in_file` get theirs in an unnamed
// file in `folder`, every other body is held in memory.
struct BodyKeeping {
  BodyInFile in_file;
  std::string folder;
};

class IpcScheme {
 public:
  IpcScheme(GtkWindowLayer& layer, AccessCheck access, CommandHandler commands, BodyKeeping bodies);

  // Registers the scheme on the context. The handler runs on the main thread.
  void register_on(WebKitWebContext* context);

 private:
  struct Request;
  static void on_request(WebKitURISchemeRequest* request, gpointer self);
  void handle(WebKitURISchemeRequest* request);
  // A body that arrives in several requests ("x-upload" names it, "x-offset" places each slice):
  // the engine holds each request's body about twice over while it is read, so a large body
  // sent in one request would cost that much at once.
  struct Upload {
    std::string command, webview, origin;
    std::size_t total;
    std::shared_ptr<BodyReceiver> receiver;
    guint expiry;  // drops an upload the page abandoned (reloaded or closed midway)
    bool continued_by(const IpcCall& call, std::size_t offset, std::size_t length) const;
  };
  static constexpr guint kUploadPatience = 60;  // seconds between two slices of one body

  std::shared_ptr<BodyReceiver> receiver_for(const IpcCall& call, std::size_t limit, std::string& error) const;
  void receive_whole(std::unique_ptr<Request> pending, GInputStream* body);
  void receive_slice(std::unique_ptr<Request> pending, GInputStream* body);
  void expire_later(const std::string& id);
  void drop_upload(const std::string& id);
  void dispatch(Request& request);
  void run_framework_command(FrameworkCommand command, const IpcCall& call);

  GtkWindowLayer& layer_;
  AccessCheck access_;
  CommandHandler commands_;
  BodyKeeping bodies_;
  std::map<std::string, Upload> uploads_;
};

}  // namespace fw
