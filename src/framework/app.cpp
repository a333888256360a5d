#include "framework/app.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/asset_server.h"
#include "framework/gobject_ptr.h"
#include "framework/main_thread.h"

namespace fw {
namespace {

constexpr const char* kIpcScheme = "tarvo-ipc";
constexpr const char* kAssetScheme = "tarvo";
// The largest body a page may send in one call; a larger one is refused, not allowed to exhaust
// memory (the stream's growth fails instead of aborting the process).
constexpr std::size_t kMaxBody = std::size_t{2} << 30;

gpointer bounded_realloc(gpointer data, gsize size) {
  if (size > kMaxBody) return nullptr;
  return std::realloc(data, size);
}

void finish(WebKitURISchemeRequest* request, int status, const std::string& content_type, GBytes* body,
            const std::string& allow_origin) {
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!allow_origin.empty()) {
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", allow_origin.c_str());
    soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST");
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", "content-type, x-filename, x-dir, x-token");
  }
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_text(WebKitURISchemeRequest* request, int status, const std::string& text, const std::string& origin) {
  GBytes* body = g_bytes_new(text.data(), text.size());
  finish(request, status, "text/plain; charset=utf-8", body, origin);
  g_bytes_unref(body);
}

GBytes* bytes_of(Bytes data) {
  auto* owned = new Bytes(std::move(data));
  return g_bytes_new_with_free_func(owned->data(), owned->size(), [](gpointer p) { delete static_cast<Bytes*>(p); }, owned);
}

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

}  // namespace

struct Application::Impl {
  Application& owner;
  GtkApplication* app = nullptr;
  WebKitWebContext* context = nullptr;
  std::unique_ptr<GtkWindowLayer> layer;
  std::unique_ptr<AssetServer> server;
  bool set_up = false;

  explicit Impl(Application& o) : owner(o) {}

  const AppOptions& opts() const { return owner.options_; }

  static void on_startup(GApplication*, gpointer self) { static_cast<Impl*>(self)->startup(); }

  void startup() {
    if (!opts().icon_png.empty()) {
      GObjectPtr<GInputStream> in(g_memory_input_stream_new_from_data(opts().icon_png.data(), static_cast<gssize>(opts().icon_png.size()), nullptr));
      GObjectPtr<GdkPixbuf> icon(gdk_pixbuf_new_from_stream(in.get(), nullptr, nullptr));
      if (icon) gtk_window_set_default_icon(icon.get());
    }
    g_set_application_name(opts().program_name.c_str());
    std::string data_dir = std::string(g_get_user_data_dir()) + "/" + opts().identifier + "/webkit";
    std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + opts().identifier;
    GObjectPtr<WebKitWebsiteDataManager> data(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
        WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr)));
    context = webkit_web_context_new_with_website_data_manager(data.get());
    register_schemes();
    if (opts().automation) {
      webkit_web_context_set_automation_allowed(context, TRUE);
      g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
    }
    layer = std::make_unique<GtkWindowLayer>(app, context, opts().automation);
  }

  void register_schemes() {
    auto* security = webkit_web_context_get_security_manager(context);
    for (const char* scheme : {kIpcScheme, kAssetScheme}) {
      webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
      webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
    webkit_web_context_register_uri_scheme(context, kIpcScheme, on_ipc_request, this, nullptr);
    webkit_web_context_register_uri_scheme(context, kAssetScheme, on_asset_request, this, nullptr);
  }

  static void on_asset_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto asset = impl->opts().assets ? impl->opts().assets->serve(path ? path : "/") : std::nullopt;
    if (!asset) {
      finish_text(request, 404, "not found", "*");
      return;
    }
    GBytes* body = bytes_of(std::move(asset->bytes));
    finish(request, 200, asset->content_type, body, "*");
    g_bytes_unref(body);
  }

  static void on_ipc_request(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<Impl*>(self)->handle_ipc(request);
  }

  void handle_ipc(WebKitURISchemeRequest* request) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::string command = path && path[0] == '/' ? path + 1 : (path ? path : "");
    auto headers = header_map(webkit_uri_scheme_request_get_http_headers(request));
    std::string origin = headers.count("origin") ? headers["origin"] : "";
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    std::string webview = view ? layer->label_of(view) : "";
    std::string window = layer->window_of_webview(webview);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (method && std::strcmp(method, "OPTIONS") == 0) {
      finish_text(request, 204, "", origin);
      return;
    }
    if (!opts().access || !opts().access(command, window, webview, origin)) {
      finish_text(request, 403, kRefusal, origin);
      return;
    }
    IpcCall call;
    call.command = std::move(command);
    call.headers = std::move(headers);
    call.webview_label = std::move(webview);
    call.window_label = std::move(window);
    call.origin = origin;
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    auto pending = new PendingCall{this, GObjectPtr<WebKitURISchemeRequest>::ref(request), std::move(call), {}};
    if (!body) {
      dispatch(pending, nullptr);
      return;
    }
    GObjectPtr<GOutputStream> sink(g_memory_output_stream_new(nullptr, 0, bounded_realloc, std::free));
    pending->sink = sink;
    g_output_stream_splice_async(sink.get(), body,
                                 static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE | G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
                                 G_PRIORITY_DEFAULT, nullptr, on_body_read, pending);
    g_object_unref(body);
  }

  struct PendingCall {
    Impl* impl;
    GObjectPtr<WebKitURISchemeRequest> request;
    IpcCall call;
    GObjectPtr<GOutputStream> sink;
  };

  static void on_body_read(GObject* source, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<PendingCall*>(data);
    GError* error = nullptr;
    g_output_stream_splice_finish(G_OUTPUT_STREAM(source), result, &error);
    if (error) {
      std::string message = std::string("the request body could not be read: ") + error->message;
      g_error_free(error);
      finish_text(pending->request.get(), 413, message, pending->call.origin);
      delete pending;
      return;
    }
    pending->impl->dispatch(pending, G_MEMORY_OUTPUT_STREAM(source));
  }

  void dispatch(PendingCall* pending, GMemoryOutputStream* body) {
    std::unique_ptr<PendingCall> owned(pending);
    IpcCall& call = owned->call;
    const std::string type = call.headers.count("content-type") ? call.headers["content-type"] : "";
    const bool json = type.rfind("application/json", 0) == 0;
    const auto* data = body ? static_cast<const std::uint8_t*>(g_memory_output_stream_get_data(body)) : nullptr;
    const std::size_t size = body ? g_memory_output_stream_get_data_size(body) : 0;
    if (json) {
      call.is_json = true;
      call.args = size ? nlohmann::json::parse(data, data + size, nullptr, false) : nlohmann::json::object();
      if (call.args.is_discarded() || !call.args.is_object()) {
        finish_text(owned->request.get(), 400, "command " + call.command + ": the arguments are not a JSON object", call.origin);
        return;
      }
    } else {
      call.is_json = false;
      try {
        call.body.assign(data, data + size);
      } catch (const std::bad_alloc&) {
        finish_text(owned->request.get(), 413, "the request body is too large", call.origin);
        return;
      }
    }
    auto request = owned->request;
    std::string origin = call.origin;
    call.responder = std::make_shared<IpcResponder>([request, origin](int status, std::string content_type, Bytes bytes) {
      GBytes* b = bytes_of(std::move(bytes));
      finish(request.get(), status, content_type, b, origin);
      g_bytes_unref(b);
    });
    auto responder = call.responder;
    std::string name = call.command;
    bool handled = opts().commands && opts().commands(std::move(call));
    if (!handled) responder->fail("unknown command: " + name);
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, impl->opts().program_name.c_str());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), self);
  }

  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    if (!impl->opts().on_automation_tab) return nullptr;
    return impl->layer->webview(impl->opts().on_automation_tab());
  }

  static int on_command_line(GApplication*, GApplicationCommandLine* line, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    int argc = 0;
    gchar** argv = g_application_command_line_get_arguments(line, &argc);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    g_strfreev(argv);
    const gchar* cwd = g_application_command_line_get_cwd(line);
    std::string dir = cwd ? cwd : "";
    if (!impl->set_up) {
      impl->set_up = true;
      if (impl->opts().on_setup) impl->opts().on_setup(args, dir);
    } else if (impl->opts().on_second_launch) {
      impl->opts().on_second_launch(args, dir);
    }
    return 0;
  }

  static void on_shutdown(GApplication*, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    if (impl->opts().on_exit) impl->opts().on_exit();
  }
};

Application::Application(AppOptions options) : options_(std::move(options)), impl_(std::make_unique<Impl>(*this)) {}

Application::~Application() {
  if (impl_->context) g_object_unref(impl_->context);
  if (impl_->app) g_object_unref(impl_->app);
}

GtkWindowLayer& Application::windows() { return *impl_->layer; }

int Application::run(int argc, char** argv) {
  mark_main_thread();
  impl_->app = gtk_application_new(options_.identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(impl_->app, "startup", G_CALLBACK(Impl::on_startup), impl_.get());
  g_signal_connect(impl_->app, "command-line", G_CALLBACK(Impl::on_command_line), impl_.get());
  g_signal_connect(impl_->app, "shutdown", G_CALLBACK(Impl::on_shutdown), impl_.get());
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(impl_->app), nullptr, &error)) {
    std::fprintf(stderr, "error while building Tarvo: %s\n", error ? error->message : "cannot register");
    if (error) g_error_free(error);
    return 1;
  }
  if (!g_application_get_is_remote(G_APPLICATION(impl_->app))) {
    // Only the first instance serves the page. A port held by anyone else must stop us: whoever
    // serves that origin would receive the page's command rights.
    impl_->server = std::make_unique<AssetServer>(*options_.assets);
    std::string bind_error = impl_->server->start(options_.port);
    if (!bind_error.empty()) {
      std::fprintf(stderr, "tarvo: cannot serve the page on localhost:%u: %s\n", options_.port, bind_error.c_str());
      return 1;
    }
  }
  return g_application_run(G_APPLICATION(impl_->app), argc, argv);
}

}  // namespace fw
