// The window layer on GTK 3 and WebKitGTK: one GtkWindow per window, one WebKitWebView per tab.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/window_layer.h"

namespace fw {

// Decides where a tab may navigate; the program's navigation rules plug in here.
struct NavigationRules {
  // True when the tab may load `url` itself.
  std::function<bool(const std::string& webview, const std::string& url)> allow_navigation;
  // A page asked for a new browser window for `url`; no window is ever opened for it.
  std::function<void(const std::string& webview, const std::string& url)> new_window_requested;
};

class GtkWindowLayer : public WindowLayer {
 public:
  // `own_origins` are the origins the program serves its page from ("scheme://host[:port]").
  GtkWindowLayer(GtkApplication* app, WebKitWebContext* context, bool automation, std::vector<std::string> own_origins);
  ~GtkWindowLayer() override;

  std::string create_window(const WindowParams& desc) override;
  bool has_window(const std::string& label) const override;
  std::optional<Point> outer_position(const std::string& label) const override;
  std::optional<Size> inner_size(const std::string& label) const override;
  std::optional<double> scale_factor(const std::string& label) const override;
  std::optional<bool> is_maximized(const std::string& label) const override;
  std::optional<Size> outer_size(const std::string& label) const override;
  std::optional<bool> is_minimized(const std::string& label) const override;
  std::optional<bool> is_visible(const std::string& label) const override;
  std::optional<Monitor> current_monitor(const std::string& label) const override;
  std::optional<Monitor> monitor_at(Point physical) const override;
  PointerPosition pointer_position() const override;
  void set_position(const std::string& label, Point physical) override;
  void set_size(const std::string& label, Size logical) override;
  void set_ignore_pointer(const std::string& label, bool ignore) override;
  void hide(const std::string& label) override;
  void set_title(const std::string& label, const std::string& title) override;
  void set_content_protected(const std::string& label, bool on) override;
  void unminimize(const std::string& label) override;
  void show(const std::string& label) override;
  void focus(const std::string& label) override;
  void minimize(const std::string& label) override;
  void toggle_maximize(const std::string& label) override;
  void close(const std::string& label) override;
  void destroy(const std::string& label) override;

  std::string create_overlay_window(const OverlayParams& desc) override;

  std::string create_webview(const WebViewParams& desc) override;
  bool has_webview(const std::string& label) const override;
  void show_webview(const std::string& label, bool focus) override;
  void hide_webview(const std::string& label) override;
  void set_webview_bounds(const std::string& label, Point physical_position, Size physical_size) override;
  void close_webview(const std::string& label) override;
  void load_page(const std::string& label, const std::string& url) override;
  std::string reparent_webview(const std::string& label, const std::string& window) override;
  void navigate_webview(const std::string& label, const std::string& url) override;
  void call_page_function(const std::string& webview, const std::string& function, const std::string& json_arg) override;

  void set_events(WindowEvents events) override { events_ = std::move(events); }
  void set_navigation_rules(NavigationRules rules) { rules_ = std::move(rules); }
  void run_later(std::chrono::milliseconds delay, std::function<void()> step) override;
  DialogService& dialogs() override;

  // Starts moving the web view's window with the pointer, as a press on a title bar would.
  // Only while the primary button of the last press in that web view is still held: a page
  // cannot move its window without the user's hand on the button.
  void begin_move_drag(const std::string& webview);

  // The label of a web view this layer made, empty for any other.
  std::string label_of(WebKitWebView* view) const;
  std::string window_of_webview(const std::string& webview) const;
  WebKitWebView* webview(const std::string& label) const;
  GtkWindow* window(const std::string& label) const;
  // Whether the window asked to be hidden from screen capture (no desktop interface here).
  bool content_protected(const std::string& label) const;

 private:
  struct WindowEntry {
    GtkWindow* window;
    GtkWidget* box;  // holds the tab web views; each visible one fills the window
    bool protected_content = false;
    WebKitWebView* overlay_view = nullptr;  // an overlay window's own web view
  };
  static gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer self);
  static gboolean on_focus_in(GtkWidget* widget, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static void on_overlay_destroy(GtkWidget* widget, gpointer self);
  WebKitWebContext* overlay_context();
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static void on_view_destroy(GtkWidget* widget, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  bool shows_own_page(WebKitWebView* view) const;
  static gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer self);

  // The last button press in a web view, which a window drag the page asks for continues.
  struct Press {
    guint button;
    double x_root, y_root;
    guint32 time;
    GdkDevice* device;  // owned by the display
  };

  GtkApplication* app_;
  WebKitWebContext* context_;
  WebKitWebContext* overlay_context_ = nullptr;  // registers none of the program's schemes
  bool automation_;
  std::vector<std::string> own_origins_;
  WindowEvents events_;
  NavigationRules rules_;
  std::map<std::string, WindowEntry> windows_;
  std::map<std::string, WebKitWebView*> views_;
  std::map<std::string, std::string> view_window_;
  std::map<std::string, Press> presses_;
  std::unique_ptr<DialogService> dialogs_;
};

}  // namespace fw
