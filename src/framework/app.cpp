#include "framework/app.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/asset_server.h"
#include "framework/gobject_ptr.h"
#include "framework/ipc_scheme.h"
#include "framework/main_thread.h"
#include "framework/scheme_response.h"

namespace fw {
namespace {

constexpr const char* kAssetScheme = "tarvo";

// A tab's web process gives back memory it no longer uses (decoded pictures, the engine's caches,
// freed allocator pages) once it holds a third of this, and
// harder at half of it; it is looked at every few seconds. The engine's own bound is the
// machine's memory up to 3 GB, so it released nothing before a process held 1 GB, while a long
// book read end to end kept a hundred MB and more it had done with. No process is ever ended for
// its size.
constexpr guint kWebMemoryLimitMiB = 1024;
constexpr double kWebMemoryPollSeconds = 5;

// The script engine of a web process collects its whole heap only once the heap has grown by a
// factor that shrinks as the heap nears the machine's memory: it doubles while the heap is under a
// quarter of it, which on a machine of 16 GB is every heap a document makes. Nothing else collects
// it, neither the engine's idle timers nor the release above (a gigabyte of garbage stayed for
// minutes), so a long book read end to end kept some 80 MB of garbage. The engine is told the
// machine has the memory of the bound: heaps of a few hundred MB are then collected after smaller
// growth. A value the user set for the engine stands.
constexpr const char* kScriptHeapMemoryVariable = "JSC_forceRAMSize";

void size_script_heaps_to_the_bound() {
  const std::string bytes = std::to_string(static_cast<unsigned long long>(kWebMemoryLimitMiB) * 1024 * 1024);
  g_setenv(kScriptHeapMemoryVariable, bytes.c_str(), FALSE);
}

/** A new web context (owned by the caller) on `data`, its web processes under that bound. */
WebKitWebContext* new_web_context(WebKitWebsiteDataManager* data) {
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, kWebMemoryLimitMiB);
  webkit_memory_pressure_settings_set_poll_interval(pressure, kWebMemoryPollSeconds);
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(
      WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, "memory-pressure-settings", pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
  return context;
}

}  // namespace

struct Application::Impl {
  Application& owner;
  GtkApplication* app = nullptr;
  WebKitWebContext* context = nullptr;
  std::unique_ptr<GtkWindowLayer> layer;
  std::unique_ptr<IpcScheme> ipc;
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
    // Web processes take the environment they start with.
    size_script_heaps_to_the_bound();
    context = new_web_context(data.get());
    layer = std::make_unique<GtkWindowLayer>(
        app, context, opts().automation,
        std::vector<std::string>{"http://localhost:" + std::to_string(opts().port), std::string(kAssetScheme) + "://localhost"});
    // Bodies bound for disk wait in the program's cache folder, which is on disk, not in memory.
    g_mkdir_with_parents(cache_dir.c_str(), 0700);
    ipc = std::make_unique<IpcScheme>(*layer, opts().access, opts().commands, BodyKeeping{opts().body_in_file, cache_dir});
    ipc->register_on(context);
    register_asset_scheme();
    if (opts().automation) {
      webkit_web_context_set_automation_allowed(context, TRUE);
      g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
    }
  }

  void register_asset_scheme() {
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAssetScheme);
    webkit_web_context_register_uri_scheme(context, kAssetScheme, on_asset_request, this, nullptr);
  }

  static void on_asset_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto asset = impl->opts().assets ? impl->opts().assets->serve(path ? path : "/") : std::nullopt;
    if (!asset) {
      finish_scheme_text(request, 404, "not found", "*");
      return;
    }
    finish_scheme_request(request, 200, asset->content_type, std::move(asset->bytes), "*");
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
  // Tabs dragged between windows and the picture that follows the pointer need the pointer and
  // the windows in screen coordinates, which X11 gives and Wayland does not: XWayland is taken
  // where it exists, Wayland only without it (GDK_BACKEND still decides when set).
  gdk_set_allowed_backends("x11,*");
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
    impl_->server = std::make_unique<AssetServer>(*options_.assets, options_.relays);
    std::string bind_error = impl_->server->start(options_.port);
    if (!bind_error.empty()) {
      std::fprintf(stderr, "tarvo: cannot serve the page on localhost:%u: %s\n", options_.port, bind_error.c_str());
      return 1;
    }
  }
  return g_application_run(G_APPLICATION(impl_->app), argc, argv);
}

}  // namespace fw
