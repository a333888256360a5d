#include "framework/gtk_window_layer.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/graphics_policy.h"
#include "framework/gtk_dialogs.h"
#include "framework/page_origin.h"

namespace fw {
namespace {

constexpr const char* kLabelKey = "tarvo-label";

std::string label_from(gpointer object) {
  auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(object), kLabelKey));
  return label ? label : "";
}

// Read once: the machine's graphics do not change while the program runs.
bool software_gl() {
  static const bool software = gl_is_software(read_graphics_facts());
  return software;
}

void set_label(gpointer object, const std::string& label) {
  g_object_set_data_full(G_OBJECT(object), kLabelKey, g_strdup(label.c_str()), g_free);
}

// A string variant must hold valid UTF-8; anything else is repaired with U+FFFD, which keeps a
// JSON text valid JSON.
GVariant* utf8_variant(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return g_variant_new_string(text.c_str());
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  return g_variant_new_take_string(valid);
}

// The engine's pattern for the pages of an origin. Its patterns cannot name a port, so the pattern
// covers the host on every port; the top frame never shows another port's page (see
// keep_own_page).
std::string injection_pattern(const std::string& origin) {
  auto host_start = origin.find("://");
  auto port = origin.find(':', host_start == std::string::npos ? 0 : host_start + 3);
  return origin.substr(0, port) + "/*";
}

// Only X11 (XWayland included) tells where windows and the pointer are on the whole screen; a
// Wayland surface knows nothing of its place, so there every global query has no answer.
bool has_global_positions() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display);
}

// GDK on X11 counts in application pixels: physical pixels divided by the screen's one scale.
double screen_scale() {
  GdkScreen* screen = gdk_screen_get_default();
  return screen ? gdk_window_get_scale_factor(gdk_screen_get_root_window(screen)) : 1.0;
}

Monitor physical_monitor(GdkMonitor* monitor) {
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  double scale = gdk_monitor_get_scale_factor(monitor);
  return Monitor{{area.x * scale, area.y * scale}, {area.width * scale, area.height * scale}, scale};
}

bool contains(const Monitor& m, Point p) {
  return p.x >= m.position.x && p.x < m.position.x + m.size.width && p.y >= m.position.y &&
         p.y < m.position.y + m.size.height;
}

// A window side in whole pixels that X11 can make: a size from a page (NaN, negative, huge)
// never reaches the server as something it refuses.
int window_pixels(double logical) {
  if (!(logical >= 1)) return 1;
  return static_cast<int>(std::lround(std::min(logical, 32767.0)));
}

gboolean run_boxed_step(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_boxed_step(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

GtkWindowLayer::GtkWindowLayer(GtkApplication* app, WebKitWebContext* context, bool automation,
                               std::vector<std::string> own_origins)
    : app_(app), context_(context), automation_(automation), own_origins_(std::move(own_origins)) {}

GtkWindowLayer::~GtkWindowLayer() {
  if (overlay_context_) g_object_unref(overlay_context_);
}

DialogService& GtkWindowLayer::dialogs() {
  if (!dialogs_) dialogs_ = make_dialog_service(*this);
  return *dialogs_;
}

std::string GtkWindowLayer::create_window(const WindowParams& desc) {
  if (windows_.count(desc.label)) return "a window named " + desc.label + " exists";
  GtkWidget* widget = gtk_application_window_new(app_);
  if (!widget) return "cannot create a window";
  auto* window = GTK_WINDOW(widget);
  set_label(window, desc.label);
  gtk_window_set_title(window, desc.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(desc.inner_size.width), static_cast<int>(desc.inner_size.height));
  GdkGeometry hints{};
  hints.min_width = static_cast<int>(desc.min_inner_size.width);
  hints.min_height = static_cast<int>(desc.min_inner_size.height);
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (desc.position) gtk_window_move(window, static_cast<int>(desc.position->x), static_cast<int>(desc.position->y));
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_widget_show(box);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
  windows_[desc.label] = WindowEntry{window, box};
  gtk_widget_show(widget);
  return {};
}

bool GtkWindowLayer::has_window(const std::string& label) const { return windows_.count(label) != 0; }

GtkWindow* GtkWindowLayer::window(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.window;
}

std::optional<Point> GtkWindowLayer::outer_position(const std::string& label) const {
  auto* w = window(label);
  if (!w || !has_global_positions()) return std::nullopt;
  int x = 0, y = 0;
  gtk_window_get_position(w, &x, &y);
  double scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
  return Point{x * scale, y * scale};
}

std::optional<Size> GtkWindowLayer::inner_size(const std::string& label) const {
  auto* w = window(label);
  if (!w) return std::nullopt;
  int width = 0, height = 0;
  gtk_window_get_size(w, &width, &height);
  double scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
  return Size{width * scale, height * scale};
}

std::optional<double> GtkWindowLayer::scale_factor(const std::string& label) const {
  auto* w = window(label);
  if (!w) return std::nullopt;
  return static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(w)));
}

std::optional<bool> GtkWindowLayer::is_maximized(const std::string& label) const {
  auto* w = window(label);
  if (!w) return std::nullopt;
  return static_cast<bool>(gtk_window_is_maximized(w));
}

std::optional<Size> GtkWindowLayer::outer_size(const std::string& label) const {
  auto* w = window(label);
  GdkWindow* surface = w ? gtk_widget_get_window(GTK_WIDGET(w)) : nullptr;
  if (!surface || !has_global_positions()) return std::nullopt;
  GdkRectangle frame{};
  gdk_window_get_frame_extents(surface, &frame);
  double scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
  return Size{frame.width * scale, frame.height * scale};
}

std::optional<bool> GtkWindowLayer::is_minimized(const std::string& label) const {
  auto* w = window(label);
  GdkWindow* surface = w ? gtk_widget_get_window(GTK_WIDGET(w)) : nullptr;
  if (!surface) return std::nullopt;
  return (gdk_window_get_state(surface) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

std::optional<bool> GtkWindowLayer::is_visible(const std::string& label) const {
  auto* w = window(label);
  if (!w) return std::nullopt;
  return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(w)));
}

std::optional<Monitor> GtkWindowLayer::current_monitor(const std::string& label) const {
  auto* w = window(label);
  GdkWindow* surface = w ? gtk_widget_get_window(GTK_WIDGET(w)) : nullptr;
  if (!surface || !has_global_positions()) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(surface), surface);
  if (!monitor) return std::nullopt;
  return physical_monitor(monitor);
}

std::optional<Monitor> GtkWindowLayer::monitor_at(Point physical) const {
  if (!has_global_positions()) return std::nullopt;
  GdkDisplay* display = gdk_display_get_default();
  // GDK's own lookup answers the nearest monitor for a point outside all of them; only one
  // that holds the point counts here.
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    Monitor m = physical_monitor(gdk_display_get_monitor(display, i));
    if (contains(m, physical)) return m;
  }
  return std::nullopt;
}

PointerPosition GtkWindowLayer::pointer_position() const {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return {std::nullopt, "no display"};
  if (!has_global_positions()) return {std::nullopt, "this desktop does not tell where the pointer is"};
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return {std::nullopt, "no pointer"};
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  double scale = screen_scale();
  return {Point{x * scale, y * scale}, {}};
}

void GtkWindowLayer::set_position(const std::string& label, Point physical) {
  auto* w = window(label);
  if (!w) return;
  double scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
  int x = static_cast<int>(std::lround(physical.x / scale)), y = static_cast<int>(std::lround(physical.y / scale));
  gtk_window_move(w, x, y);
  // A shown popup is moved by the X server at once, not at GTK's next layout pass: the drag
  // picture keeps up with the pointer.
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(w));
  if (surface && gtk_widget_get_mapped(GTK_WIDGET(w)) && gtk_window_get_window_type(w) == GTK_WINDOW_POPUP) gdk_window_move(surface, x, y);
}

void GtkWindowLayer::set_size(const std::string& label, Size logical) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  int width = window_pixels(logical.width), height = window_pixels(logical.height);
  // An overlay cannot be resized by the user: its web view's request is what sizes it.
  if (it->second.overlay_view) gtk_widget_set_size_request(GTK_WIDGET(it->second.overlay_view), width, height);
  gtk_window_resize(it->second.window, width, height);
}

void GtkWindowLayer::set_ignore_pointer(const std::string& label, bool ignore) {
  auto* w = window(label);
  if (!w) return;
  if (!ignore) {
    gtk_widget_input_shape_combine_region(GTK_WIDGET(w), nullptr);
    return;
  }
  // An empty input shape: the X server sends presses and moves to the window beneath.
  cairo_region_t* nothing = cairo_region_create();
  gtk_widget_input_shape_combine_region(GTK_WIDGET(w), nothing);
  cairo_region_destroy(nothing);
}

void GtkWindowLayer::hide(const std::string& label) {
  if (auto* w = window(label)) gtk_widget_hide(GTK_WIDGET(w));
}

void GtkWindowLayer::run_later(std::chrono::milliseconds delay, std::function<void()> step) {
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_boxed_step,
                     new std::function<void()>(std::move(step)), delete_boxed_step);
}

void GtkWindowLayer::set_title(const std::string& label, const std::string& title) {
  if (auto* w = window(label)) gtk_window_set_title(w, title.c_str());
}

void GtkWindowLayer::set_content_protected(const std::string& label, bool on) {
  // Neither X11 nor Wayland lets a window hide itself from screen capture: the wish is kept so
  // it can be applied where the desktop offers it.
  auto it = windows_.find(label);
  if (it != windows_.end()) it->second.protected_content = on;
}

bool GtkWindowLayer::content_protected(const std::string& label) const {
  auto it = windows_.find(label);
  return it != windows_.end() && it->second.protected_content;
}

void GtkWindowLayer::unminimize(const std::string& label) {
  if (auto* w = window(label)) gtk_window_deiconify(w);
}
void GtkWindowLayer::show(const std::string& label) {
  if (auto* w = window(label)) gtk_widget_show(GTK_WIDGET(w));
}
void GtkWindowLayer::focus(const std::string& label) {
  if (auto* w = window(label)) gtk_window_present(w);
}
void GtkWindowLayer::minimize(const std::string& label) {
  if (auto* w = window(label)) gtk_window_iconify(w);
}
void GtkWindowLayer::toggle_maximize(const std::string& label) {
  auto* w = window(label);
  if (!w) return;
  if (gtk_window_is_maximized(w))
    gtk_window_unmaximize(w);
  else
    gtk_window_maximize(w);
}
void GtkWindowLayer::close(const std::string& label) {
  if (auto* w = window(label)) gtk_window_close(w);
}
void GtkWindowLayer::destroy(const std::string& label) {
  if (auto* w = window(label)) gtk_widget_destroy(GTK_WIDGET(w));
}

gboolean GtkWindowLayer::on_delete(GtkWidget* widget, GdkEvent*, gpointer self) {
  auto* layer = static_cast<GtkWindowLayer*>(self);
  if (!layer->events_.close_requested) return FALSE;
  return layer->events_.close_requested(label_from(widget)) ? TRUE : FALSE;
}

gboolean GtkWindowLayer::on_focus_in(GtkWidget* widget, GdkEvent*, gpointer self) {
  auto* layer = static_cast<GtkWindowLayer*>(self);
  if (layer->events_.focused) layer->events_.focused(label_from(widget));
  return FALSE;
}

void GtkWindowLayer::on_destroy(GtkWidget* widget, gpointer self) {
  auto* layer = static_cast<GtkWindowLayer*>(self);
  std::string label = label_from(widget);
  layer->windows_.erase(label);
  for (auto it = layer->view_window_.begin(); it != layer->view_window_.end();) {
    if (it->second == label) {
      layer->views_.erase(it->first);
      it = layer->view_window_.erase(it);
    } else {
      ++it;
    }
  }
  if (layer->events_.destroyed) layer->events_.destroyed(label);
}

WebKitWebContext* GtkWindowLayer::overlay_context() {
  // Ephemeral and without the program's schemes: nothing shown in an overlay can call a command
  // or leave data behind.
  if (!overlay_context_) overlay_context_ = webkit_web_context_new_ephemeral();
  return overlay_context_;
}

std::string GtkWindowLayer::create_overlay_window(const OverlayParams& desc) {
  if (windows_.count(desc.label)) return "a window named " + desc.label + " exists";
  // A popup window is left alone by the window manager: no frame, no focus, no taskbar entry,
  // above the managed windows. Made without the application, it keeps no process alive.
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_POPUP);
  if (!widget) return "cannot create a window";
  auto* window = GTK_WINDOW(widget);
  set_label(window, desc.label);
  gtk_window_set_title(window, "");
  gtk_window_set_resizable(window, FALSE);
  int width = window_pixels(desc.inner_size.width), height = window_pixels(desc.inner_size.height);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(overlay_context()));
  set_label(view, desc.label);
  gtk_widget_set_size_request(GTK_WIDGET(view), width, height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  gtk_window_resize(window, width, height);
  g_signal_connect(window, "destroy", G_CALLBACK(on_overlay_destroy), this);
  windows_[desc.label] = WindowEntry{window, nullptr, false, view};
  // Realized now, so an input shape set before the first show is applied.
  gtk_widget_realize(widget);
  webkit_web_view_load_uri(view, desc.url.c_str());
  return {};
}

void GtkWindowLayer::on_overlay_destroy(GtkWidget* widget, gpointer self) {
  static_cast<GtkWindowLayer*>(self)->windows_.erase(label_from(widget));
}

std::string GtkWindowLayer::create_webview(const WebViewParams& desc) {
  auto it = windows_.find(desc.window_label);
  if (it == windows_.end() || !it->second.box) return "no window " + desc.window_label;
  if (views_.count(desc.label)) return "a web view named " + desc.label + " exists";
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (!desc.init_script.empty()) {
    // Only the program's own pages get the bridge: a page of any other origin that the view
    // shows (however it got there) must not reach the shell's commands or learn of its tabs.
    std::vector<std::string> patterns;
    for (const auto& origin : own_origins_) patterns.push_back(injection_pattern(origin));
    std::vector<const char*> allow;
    for (const auto& pattern : patterns) allow.push_back(pattern.c_str());
    allow.push_back(nullptr);
    WebKitUserScript* script =
        webkit_user_script_new(desc.init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(), nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content,
                                            "is-controlled-by-automation", automation_ ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  set_label(view, desc.label);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  // With real graphics hardware the engine's own choice stands.
  if (software_gl()) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (std::getenv("TARVO_CONSOLE")) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view, "destroy", G_CALLBACK(on_view_destroy), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_process_terminated), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), this);
  gtk_box_pack_start(GTK_BOX(it->second.box), GTK_WIDGET(view), TRUE, TRUE, 0);
  gtk_widget_show(GTK_WIDGET(view));
  views_[desc.label] = view;
  view_window_[desc.label] = desc.window_label;
  webkit_web_view_load_uri(view, desc.url.c_str());
  return {};
}

bool GtkWindowLayer::has_webview(const std::string& label) const { return views_.count(label) != 0; }

WebKitWebView* GtkWindowLayer::webview(const std::string& label) const {
  auto it = views_.find(label);
  return it == views_.end() ? nullptr : it->second;
}

std::string GtkWindowLayer::label_of(WebKitWebView* view) const {
  std::string label = label_from(view);
  return webview(label) == view ? label : std::string();
}

std::string GtkWindowLayer::window_of_webview(const std::string& webview) const {
  auto it = view_window_.find(webview);
  return it == view_window_.end() ? std::string() : it->second;
}

void GtkWindowLayer::show_webview(const std::string& label, bool focus) {
  auto* view = webview(label);
  if (!view) return;
  gtk_widget_show(GTK_WIDGET(view));
  if (focus) gtk_widget_grab_focus(GTK_WIDGET(view));
}

void GtkWindowLayer::hide_webview(const std::string& label) {
  if (auto* view = webview(label)) gtk_widget_hide(GTK_WIDGET(view));
}

void GtkWindowLayer::set_webview_bounds(const std::string& label, Point, Size) {
  // Tab web views are packed to fill their window's box, which follows every resize of the
  // window; a moved view is refitted by the box itself. Only a pending resize is flushed.
  if (auto* view = webview(label)) gtk_widget_queue_resize(GTK_WIDGET(view));
}

void GtkWindowLayer::close_webview(const std::string& label) {
  if (auto* view = webview(label)) gtk_widget_destroy(GTK_WIDGET(view));
}

void GtkWindowLayer::load_page(const std::string& label, const std::string& url) {
  if (auto* view = webview(label)) webkit_web_view_load_uri(view, url.c_str());
}

void GtkWindowLayer::on_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self) {
  auto* layer = static_cast<GtkWindowLayer*>(self);
  std::string label = layer->label_of(view);
  if (!label.empty() && layer->events_.page_ended) layer->events_.page_ended(label);
}

void GtkWindowLayer::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* layer = static_cast<GtkWindowLayer*>(self);
  // Documents without a response (about:blank) pass the response check; one that reached the
  // top frame has replaced the page all the same, which counts as losing it.
  if (event != WEBKIT_LOAD_COMMITTED || layer->shows_own_page(view)) return;
  std::string label = layer->label_of(view);
  if (!label.empty() && layer->events_.page_ended) layer->events_.page_ended(label);
}

bool GtkWindowLayer::shows_own_page(WebKitWebView* view) const {
  const char* uri = webkit_web_view_get_uri(view);
  return uri && is_own_page(uri, own_origins_);
}

std::string GtkWindowLayer::reparent_webview(const std::string& label, const std::string& window_label) {
  auto* view = webview(label);
  if (!view) return "no web view " + label;
  auto target = windows_.find(window_label);
  if (target == windows_.end() || !target->second.box) return "no window " + window_label;
  GtkWidget* widget = GTK_WIDGET(view);
  GtkWidget* parent = gtk_widget_get_parent(widget);
  if (parent != target->second.box) {
    // Held while it has no parent: the web view, its web process and its page live on.
    g_object_ref(widget);
    if (parent) gtk_container_remove(GTK_CONTAINER(parent), widget);
    gtk_box_pack_start(GTK_BOX(target->second.box), widget, TRUE, TRUE, 0);
    g_object_unref(widget);
  }
  view_window_[label] = window_label;
  return {};
}

void GtkWindowLayer::navigate_webview(const std::string& label, const std::string& url) {
  WebKitWebView* view = webview(label);
  if (!view) {
    auto it = windows_.find(label);
    if (it != windows_.end()) view = it->second.overlay_view;
  }
  if (view) webkit_web_view_load_uri(view, url.c_str());
}

void GtkWindowLayer::on_view_destroy(GtkWidget* widget, gpointer self) {
  auto* layer = static_cast<GtkWindowLayer*>(self);
  std::string label = label_from(widget);
  auto it = layer->views_.find(label);
  if (it != layer->views_.end() && GTK_WIDGET(it->second) == widget) {
    layer->views_.erase(it);
    layer->view_window_.erase(label);
    layer->presses_.erase(label);
  }
}

gboolean GtkWindowLayer::on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer self) {
  auto* layer = static_cast<GtkWindowLayer*>(self);
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  GdkDevice* device = gdk_event_get_device(reinterpret_cast<GdkEvent*>(event));
  layer->presses_[label_from(widget)] = Press{event->button, event->x_root, event->y_root, event->time, device};
  return FALSE;  // the page gets the press as usual
}

void GtkWindowLayer::begin_move_drag(const std::string& label) {
  auto* view = webview(label);
  auto press = presses_.find(label);
  if (!view || press == presses_.end() || press->second.button != GDK_BUTTON_PRIMARY) return;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GdkWindow* surface = GTK_IS_WINDOW(top) ? gtk_widget_get_window(top) : nullptr;
  if (!surface) return;
  GdkDevice* device = press->second.device;
  if (!device) device = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(surface)));
  GdkModifierType state{};
  gdk_window_get_device_position(surface, device, nullptr, nullptr, &state);
  // Released before the page's request arrived: a move now would stick to the pointer.
  if (!(state & GDK_BUTTON1_MASK)) return;
  gtk_window_begin_move_drag(GTK_WINDOW(top), static_cast<gint>(press->second.button), static_cast<gint>(press->second.x_root),
                             static_cast<gint>(press->second.y_root), press->second.time);
}

void GtkWindowLayer::call_page_function(const std::string& webview_label, const std::string& function,
                                        const std::string& json_arg) {
  auto* view = webview(webview_label);
  if (!view || !shows_own_page(view)) return;
  // The function's name and its value both travel as arguments: nothing that came from outside
  // (file names, menu labels, messages of other windows) can become script text.
  static constexpr const char* kCall =
      "const f = window[fn]; if (typeof f === 'function') { if (json === '') f(); else f(JSON.parse(json)); }";
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&builder, "{sv}", "fn", utf8_variant(function));
  g_variant_builder_add(&builder, "{sv}", "json", utf8_variant(json_arg));
  webkit_web_view_call_async_javascript_function(view, kCall, -1, g_variant_builder_end(&builder), nullptr, nullptr,
                                                 nullptr, nullptr, nullptr);
}

gboolean GtkWindowLayer::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                          gpointer self) {
  auto* layer = static_cast<GtkWindowLayer*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // The top frame shows the program's own page and nothing else: whatever a navigation rule let
    // through (a link dropped on the view, a local address on another port, a data or blob URL)
    // is stopped here, before it replaces the page. Frames inside the page load as their rules say.
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    if (uri && is_own_page(uri, layer->own_origins_)) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string url = uri ? uri : "";
  std::string label = layer->label_of(view);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    if (layer->rules_.new_window_requested) layer->rules_.new_window_requested(label, url);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (layer->rules_.allow_navigation && !layer->rules_.allow_navigation(label, url)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

GtkWidget* GtkWindowLayer::on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self) {
  auto* layer = static_cast<GtkWindowLayer*>(self);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (layer->rules_.new_window_requested) layer->rules_.new_window_requested(layer->label_of(view), uri ? uri : "");
  return nullptr;  // never a second browser window
}

}  // namespace fw
