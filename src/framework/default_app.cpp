#include "framework/default_app.h"

#include <gdk/gdk.h>
#include <gio/gio.h>

#include "framework/gobject_ptr.h"

namespace fw {

void open_with_default_app(const std::string& uri) {
  // GIO looks the handler up in the desktop's MIME associations (x-scheme-handler/<scheme>) and
  // passes the URI as one argument of the handler's command, never through a shell.
  GdkDisplay* display = gdk_display_get_default();
  GObjectPtr<GdkAppLaunchContext> context(display ? gdk_display_get_app_launch_context(display) : nullptr);
  g_app_info_launch_default_for_uri_async(uri.c_str(), context ? G_APP_LAUNCH_CONTEXT(context.get()) : nullptr, nullptr,
                                          nullptr, nullptr);
}

}  // namespace fw
