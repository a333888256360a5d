/*
 * Takes a page's request from arrival to answer. Unless it is a preflight, it passes the access
 * policy and the declared-length check before its body is read, then goes whole or slice by slice
 * into a receiver, and ends in dispatch, which parses JSON arguments and runs the command. Slices
 * share state in uploads_, keyed by the id the page sends, where a timer discards uploads that
 * stall. Reads are asynchronous, so a pending Request belongs to its read callback until it is
 * answered or dispatched.
 */
#include "framework/ipc_scheme.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "framework/gobject_ptr.h"
#include "framework/request_body.h"
#include "framework/scheme_response.h"

namespace fw {
namespace {

std::map<std::string, std::string> header_map(SoupMessageHeaders* headers) {
  std::map<std::string, std::string> out;
  if (!headers) return out;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, headers);
  const char *name, *value;
  while (soup_message_headers_iter_next(&iter, &name, &value)) {
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    // A repeated header keeps its last value.
    out[key] = value;
  }
  return out;
}

std::string header(const std::map<std::string, std::string>& headers, const std::string& name) {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

}  // namespace

struct IpcScheme::Request {
  GObjectPtr<WebKitURISchemeRequest> request;
  IpcCall call;
};

IpcScheme::IpcScheme(GtkWindowLayer& layer, AccessCheck access, CommandHandler commands, BodyKeeping bodies)
    : layer_(layer), access_(std::move(access)), commands_(std::move(commands)), bodies_(std::move(bodies)) {}

void IpcScheme::register_on(WebKitWebContext* context) {
  auto* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kIpcScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kIpcScheme);
  // The context gets a bare pointer to this object and no destroy callback, so the object must
  // outlive the requests made on it.
  webkit_web_context_register_uri_scheme(context, kIpcScheme, on_request, this, nullptr);
}

void IpcScheme::on_request(WebKitURISchemeRequest* request, gpointer self) { static_cast<IpcScheme*>(self)->handle(request); }

void IpcScheme::handle(WebKitURISchemeRequest* request) {
  auto headers = header_map(webkit_uri_scheme_request_get_http_headers(request));
  std::string origin = header(headers, "origin");
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method && std::strcmp(method, "OPTIONS") == 0) {
    // A preflight carries no call; the call that follows is checked like any other.
    finish_scheme_text(request, 204, "", origin);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  auto pending = std::make_unique<Request>();
  pending->request = GObjectPtr<WebKitURISchemeRequest>::ref(request);
  IpcCall& call = pending->call;
  call.command = command_from_path(path ? path : "");
  call.webview_label = view ? layer_.label_of(view) : "";
  call.window_label = layer_.window_of_webview(call.webview_label);
  call.origin = origin;
  call.headers = std::move(headers);
  // Without a policy every call is refused.
  if (!access_ || !access_(call.command, call.window_label, call.webview_label, call.origin)) {
    finish_scheme_text(request, 403, kRefusal, origin);
    return;
  }
  call.is_json = is_json_body(header(call.headers, "content-type"));
  // Refused on its declared length before a byte of it is read.
  if (auto length = declared_body_length(call.headers); length && *length > kMaxRequestBody) {
    finish_scheme_text(request, 413, body_too_large(kMaxRequestBody), origin);
    return;
  }
  GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
  if (!body) {
    dispatch(*pending);
    return;
  }
  // Only raw bodies are sliced; a JSON body with this header is read whole.
  if (!call.is_json && call.headers.count("x-upload")) {
    receive_slice(std::move(pending), body.get());
    return;
  }
  receive_whole(std::move(pending), body.get());
}

std::shared_ptr<BodyReceiver> IpcScheme::receiver_for(const IpcCall& call, std::size_t limit, std::string& error) const {
  if (!call.is_json && bodies_.in_file && bodies_.in_file(call.command)) return BodyReceiver::into_file(limit, bodies_.folder, error);
  return BodyReceiver::into_memory(limit);
}

void IpcScheme::receive_whole(std::unique_ptr<Request> pending, GInputStream* body) {
  std::string error;
  auto receiver = receiver_for(pending->call, kMaxRequestBody, error);
  if (!receiver) {
    finish_scheme_text(pending->request.get(), 413, error, pending->call.origin);
    return;
  }
  // std::function needs copyable captures, so the unique_ptr travels as a raw pointer and is owned
  // again on the callback's first line. The callback must run exactly once: never would leak the
  // request, twice would free it twice.
  auto* raw = pending.release();
  receiver->read_async(body, [this, raw, receiver](std::string error) {
    std::unique_ptr<Request> owned(raw);
    if (error.empty()) error = receiver->finish_into(owned->call);
    if (!error.empty()) {
      finish_scheme_text(owned->request.get(), 413, error, owned->call.origin);
      return;
    }
    dispatch(*owned);
  });
}

// Adds one slice to its upload and dispatches the call once the declared total is in. For a
// 10-byte body, a slice of 6 at offset 0 creates the upload and is answered 204; a slice of 4 at
// offset 6 matches the 6 received, brings the count to 10 and runs the command with that last
// request.
void IpcScheme::receive_slice(std::unique_ptr<Request> pending, GInputStream* body) {
  IpcCall& call = pending->call;
  std::string id = header(call.headers, "x-upload");
  auto offset = header_size(call.headers, "x-offset");
  auto total = declared_body_length(call.headers);
  // A refused slice discards the whole upload, so the page has to begin again at offset 0.
  auto refuse = [&](int status, const std::string& text) {
    drop_upload(id);
    finish_scheme_text(pending->request.get(), status, text, call.origin);
  };
  if (!offset || !total) return refuse(400, "a slice of a body must give its offset and the body's length");
  auto it = uploads_.find(id);
  if (it == uploads_.end() && *offset == 0) {
    std::string error;
    // The total becomes the receiver's limit, so slices that add up to more fail while being read.
    auto receiver = receiver_for(call, *total, error);
    if (!receiver) return refuse(413, error);
    it = uploads_.emplace(id, Upload{call.command, call.webview_label, call.origin, *total, receiver, 0}).first;
  }
  if (it == uploads_.end() || !it->second.continued_by(call, *offset, *total))
    return refuse(400, "the slices of a body arrived out of order");
  expire_later(id);
  auto receiver = it->second.receiver;
  auto* raw = pending.release();
  receiver->read_async(body, [this, raw, receiver, id](std::string error) {
    std::unique_ptr<Request> owned(raw);
    auto refuse = [&](int status, const std::string& text) {
      drop_upload(id);
      finish_scheme_text(owned->request.get(), status, text, owned->call.origin);
    };
    // The timer or another slice may have removed the upload during the read, so it is looked up
    // afresh. Comparing receivers also catches a new upload begun under the same id.
    auto it = uploads_.find(id);
    if (it == uploads_.end() || it->second.receiver != receiver) return refuse(400, "the body's earlier slices are gone");
    if (!error.empty()) return refuse(413, error);
    if (receiver->received() < it->second.total) {
      finish_scheme_text(owned->request.get(), 204, "", owned->call.origin);  // more slices follow
      return;
    }
    // The local shared_ptr keeps the received bytes alive after the entry and its timer are gone.
    drop_upload(id);
    if (auto failed = receiver->finish_into(owned->call); !failed.empty()) return refuse(413, failed);
    dispatch(*owned);
  });
}

// Command, view, origin and total must match the first slice, so a slice from another view or
// origin is not added even under the same id.
bool IpcScheme::Upload::continued_by(const IpcCall& call, std::size_t offset, std::size_t length) const {
  return call.command == command && call.webview_label == webview && call.origin == origin && length == total &&
         offset == receiver->received();
}

void IpcScheme::expire_later(const std::string& id) {
  auto it = uploads_.find(id);
  if (it == uploads_.end()) return;
  // The previous timer has to go first, or it would erase the upload 60 seconds after an earlier
  // slice.
  if (it->second.expiry) g_source_remove(it->second.expiry);
  struct Expiry {
    IpcScheme* scheme;
    std::string id;
  };
  // The destroy callback frees the Expiry whether the timer fires or is removed.
  it->second.expiry = g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, kUploadPatience,
      [](gpointer data) {
        auto* expiry = static_cast<Expiry*>(data);
        auto found = expiry->scheme->uploads_.find(expiry->id);
        if (found != expiry->scheme->uploads_.end()) {
          found->second.expiry = 0;  // this source ends by returning false
          expiry->scheme->uploads_.erase(found);
        }
        return G_SOURCE_REMOVE;
      },
      new Expiry{this, id}, [](gpointer data) { delete static_cast<Expiry*>(data); });
}

void IpcScheme::drop_upload(const std::string& id) {
  auto it = uploads_.find(id);
  if (it == uploads_.end()) return;
  if (it->second.expiry) g_source_remove(it->second.expiry);
  uploads_.erase(it);
}

void IpcScheme::dispatch(Request& pending) {
  IpcCall& call = pending.call;
  if (call.is_json) {
    auto args = json_arguments(call.body);
    if (!args) {
      finish_scheme_text(pending.request.get(), 400, "command " + call.command + ": the arguments are not a JSON object",
                         call.origin);
      return;
    }
    call.args = std::move(*args);
    call.body.clear();
    call.body.shrink_to_fit();
  }
  auto request = pending.request;
  std::string origin = call.origin;
  // The sink holds its own copies of the request pointer and the origin, because `pending` may be
  // destroyed before a command answers from another thread or a later turn of the loop.
  call.responder = std::make_shared<IpcResponder>([request, origin](int status, std::string content_type, Bytes bytes) {
    finish_scheme_request(request.get(), status, content_type, std::move(bytes), origin);
  });
  auto responder = call.responder;
  if (auto framework = framework_command(call.command)) {
    run_framework_command(*framework, call);
    responder->json(nullptr);
    return;
  }
  // The call is moved into the handler, so its name and responder are copied beforehand.
  std::string name = call.command;
  bool handled = commands_ && commands_(std::move(call));
  // If the handler answered before returning false, this failure is ignored.
  if (!handled) responder->fail("unknown command: " + name);
}

void IpcScheme::run_framework_command(FrameworkCommand command, const IpcCall& call) {
  switch (command) {
    case FrameworkCommand::StartDragging:
      layer_.begin_move_drag(call.webview_label);
      break;
    case FrameworkCommand::ToggleMaximize:
      layer_.toggle_maximize(call.window_label);
      break;
  }
}

}  // namespace fw
