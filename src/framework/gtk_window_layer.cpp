#include "framework/gtk_window_layer.h"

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

}  // namespace

GtkWindowLayer::GtkWindowLayer(GtkApplication* app, WebKitWebContext* context, bool automation,
                               std::vector<std::string> own_origins)
    : app_(app), context_(context), automation_(automation), own_origins_(std::move(own_origins)) {}

GtkWindowLayer::~GtkWindowLayer() = default;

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
  if (!w) return std::nullopt;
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

std::string GtkWindowLayer::create_webview(const WebViewParams& desc) {
  auto it = windows_.find(desc.window_label);
  if (it == windows_.end()) return "no window " + desc.window_label;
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
