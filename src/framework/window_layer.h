// The window layer: native windows and their tab web views, addressed by label. The shell speaks
// only to this interface; the GTK implementation does the work, and tests use a fake.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace fw {

class DialogService;

struct Point {
  double x = 0, y = 0;
};
struct Size {
  double width = 0, height = 0;
};

// A monitor's area and its scale factor; position and size in physical pixels.
struct Monitor {
  Point position;
  Size size;
  double scale = 1;
};

// The pointer on the screen in physical pixels, or the reason it cannot be had.
struct PointerPosition {
  std::optional<Point> point;
  std::string error;
};

// A borderless window that floats above the others, never takes focus, is not listed in the
// taskbar, cannot be resized by the user and starts hidden. It shows one web view of its own,
// labelled like the window, in a web context of its own that reaches none of the program's
// commands. It does not keep the application running.
struct OverlayParams {
  std::string label;
  std::string url;
  Size inner_size;  // logical pixels
};

struct WindowParams {
  std::string label;
  std::string title;
  std::optional<Point> position;  // logical pixels
  Size inner_size;                // logical pixels
  Size min_inner_size;            // logical pixels
};

struct WebViewParams {
  std::string label;
  std::string window_label;
  std::string url;
  std::string init_script;  // run in the top frame of the program's own pages before their scripts
  Point position;           // logical pixels
  Size size;                // logical pixels
};

// What the windows report to the program.
struct WindowEvents {
  std::function<void(const std::string& window)> focused;
  // Returns true to keep the window open (the program decides about unsaved work).
  std::function<bool(const std::string& window)> close_requested;
  std::function<void(const std::string& window)> destroyed;
  // A tab web view lost its page: the engine's process behind it ended (it crashed, was killed or
  // went over the engine's memory limit) and the view shows a dead picture of the page, or a
  // document of no origin of the program's replaced the page in the top frame.
  std::function<void(const std::string& webview)> page_ended;
};

class WindowLayer {
 public:
  virtual ~WindowLayer() = default;

  // Windows. Creation answers the failure text, empty on success.
  virtual std::string create_window(const WindowParams& desc) = 0;
  virtual bool has_window(const std::string& label) const = 0;
  virtual std::optional<Point> outer_position(const std::string& label) const = 0;  // physical
  virtual std::optional<Size> inner_size(const std::string& label) const = 0;       // physical
  virtual std::optional<double> scale_factor(const std::string& label) const = 0;
  virtual std::optional<bool> is_maximized(const std::string& label) const = 0;
  virtual std::optional<Size> outer_size(const std::string& label) const = 0;  // physical, frame included
  virtual std::optional<bool> is_minimized(const std::string& label) const = 0;
  virtual std::optional<bool> is_visible(const std::string& label) const = 0;
  // The monitor the window is on, and the monitor that contains a physical point. None where the
  // desktop gives no global positions.
  virtual std::optional<Monitor> current_monitor(const std::string& label) const = 0;
  virtual std::optional<Monitor> monitor_at(Point physical) const = 0;
  virtual PointerPosition pointer_position() const = 0;
  virtual void set_position(const std::string& label, Point physical) = 0;
  virtual void set_size(const std::string& label, Size logical) = 0;
  // A window that ignores the pointer lets every press and move through to what lies beneath.
  virtual void set_ignore_pointer(const std::string& label, bool ignore) = 0;
  virtual void hide(const std::string& label) = 0;
  virtual void set_title(const std::string& label, const std::string& title) = 0;
  virtual void set_content_protected(const std::string& label, bool on) = 0;
  virtual void unminimize(const std::string& label) = 0;
  virtual void show(const std::string& label) = 0;
  virtual void focus(const std::string& label) = 0;
  virtual void minimize(const std::string& label) = 0;
  virtual void toggle_maximize(const std::string& label) = 0;
  // Asks the window to close, as its close button would (the close request event follows).
  virtual void close(const std::string& label) = 0;
  // Destroys the window at once, without a close request.
  virtual void destroy(const std::string& label) = 0;

  // Overlay windows (see OverlayParams). Creation answers the failure text, empty on success.
  virtual std::string create_overlay_window(const OverlayParams& desc) = 0;

  // Tab web views. Creation answers the failure text, empty on success.
  virtual std::string create_webview(const WebViewParams& desc) = 0;
  virtual bool has_webview(const std::string& label) const = 0;
  virtual void show_webview(const std::string& label, bool focus) = 0;
  virtual void hide_webview(const std::string& label) = 0;
  virtual void set_webview_bounds(const std::string& label, Point physical_position, Size physical_size) = 0;
  virtual void close_webview(const std::string& label) = 0;
  // Loads `url` in the web view's top frame, as a fresh page.
  virtual void load_page(const std::string& label, const std::string& url) = 0;
  // Moves a tab web view, with its page and everything in it, into another window's tab area.
  // Answers the failure text, empty on success.
  virtual std::string reparent_webview(const std::string& label, const std::string& window) = 0;
  // Loads `url` in a tab web view or in an overlay window's own web view.
  virtual void navigate_webview(const std::string& label, const std::string& url) = 0;
  // Calls window.<function>(JSON.parse(json_arg)) in the page when the function exists; the
  // value travels as an argument, never as script text. No argument when json_arg is empty.
  // Nothing is called while the web view shows anything but the program's own page.
  virtual void call_page_function(const std::string& webview, const std::string& function, const std::string& json_arg) = 0;

  virtual void set_events(WindowEvents events) = 0;

  // Runs `step` on the main thread once `delay` has passed.
  virtual void run_later(std::chrono::milliseconds delay, std::function<void()> step) = 0;

  // Open, Save, message and print dialogs, modal to the windows of this layer.
  virtual DialogService& dialogs() = 0;
};

}  // namespace fw
