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

IpcScheme::IpcScheme(GtkWindowLayer& layer, AccessCheck access, CommandHandler commands)
    : layer_(layer), access_(std::move(access)), commands_(std::move(commands)) {}

void IpcScheme::register_on(WebKitWebContext* context) {
  auto* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kIpcScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kIpcScheme);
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
  if (!access_ || !access_(call.command, call.window_label, call.webview_label, call.origin)) {
    finish_scheme_text(request, 403, kRefusal, origin);
    return;
  }
  call.is_json = is_json_body(header(call.headers, "content-type"));
  GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
  if (!body) {
    dispatch(*pending);
    return;
  }
  auto* raw = pending.release();
  read_body_async(body.get(), kMaxRequestBody, [this, raw](std::optional<Bytes> bytes, std::string error) {
    std::unique_ptr<Request> owned(raw);
    if (!bytes) {
      finish_scheme_text(owned->request.get(), 413, error, owned->call.origin);
      return;
    }
    owned->call.body = std::move(*bytes);
    dispatch(*owned);
  });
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
  call.responder = std::make_shared<IpcResponder>([request, origin](int status, std::string content_type, Bytes bytes) {
    finish_scheme_request(request.get(), status, content_type, std::move(bytes), origin);
  });
  auto responder = call.responder;
  if (auto framework = framework_command(call.command)) {
    run_framework_command(*framework, call);
    responder->json(nullptr);
    return;
  }
  std::string name = call.command;
  bool handled = commands_ && commands_(std::move(call));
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
