/*
 * Turns a local path into a file URI and hands it to the desktop's file manager over the session
 * bus. Only connecting to the bus blocks; the reply to the call arrives later and is discarded.
 */
#include "framework/file_manager.h"

#include <gio/gio.h>

#include "framework/gobject_ptr.h"

namespace fw {

namespace {

constexpr const char* kService = "org.freedesktop.FileManager1";
constexpr const char* kObject = "/org/freedesktop/FileManager1";

void on_shown(GObject* bus, GAsyncResult* result, gpointer) {
  // Finishing the call collects its reply or error, and both are freed on return.
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
}

}  // namespace

void show_in_file_manager(const std::string& path) {
  g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  // A relative path has no URI, so nothing is shown.
  if (!uri) return;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) return;
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&items, "s", uri);
  // The second argument is the start-up notification id; there is none to hand over.
  g_dbus_connection_call(bus.get(), kService, kObject, kService, "ShowItems", g_variant_new("(ass)", &items, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_shown, nullptr);
}

}  // namespace fw
