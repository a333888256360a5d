// The window layer: native windows and their tab web views, addressed by label. The shell speaks
// only to this interface; the GTK implementation does the work, and tests use a fake.
#pragma once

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

  // Tab web views. Creation answers the failure text, empty on success.
  virtual std::string create_webview(const WebViewParams& desc) = 0;
  virtual bool has_webview(const std::string& label) const = 0;
  virtual void show_webview(const std::string& label, bool focus) = 0;
  virtual void hide_webview(const std::string& label) = 0;
  virtual void set_webview_bounds(const std::string& label, Point physical_position, Size physical_size) = 0;
  virtual void close_webview(const std::string& label) = 0;
  // Loads `url` in the web view's top frame, as a fresh page.
  virtual void load_page(const std::string& label, const std::string& url) = 0;
  // Calls window.<function>(JSON.parse(json_arg)) in the page when the function exists; the
  // value travels as an argument, never as script text. No argument when json_arg is empty.
  // Nothing is called while the web view shows anything but the program's own page.
  virtual void call_page_function(const std::string& webview, const std::string& function, const std::string& json_arg) = 0;

  virtual void set_events(WindowEvents events) = 0;

  // Open, Save, message and print dialogs, modal to the windows of this layer.
  virtual DialogService& dialogs() = 0;
};

}  // namespace fw
