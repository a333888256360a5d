// A window layer that records what the shell asks of it, for tests without a display.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/scripted_dialogs.h"
#include "framework/window_layer.h"

namespace test {

// Keeps windows and web views in two maps by label and answers queries from them. A test sets
// pointer, monitors or the failing sets before a call and reads the records after it. Calls that
// can fail return an error text, empty on success. Queries about an unknown window answer nullopt,
// but the setters of window state use operator[], so a call for an unknown label leaves a new
// record behind. That is why an empty map after a pause proves that nothing was moved.
class FakeWindowLayer : public fw::WindowLayer {
 public:
  struct Window {
    // inner_size in here is logical, and set_size keeps it current; inner_size() of the layer
    // multiplies it by scale.
    fw::WindowParams desc;
    std::string title;
    bool protected_content = false;
    bool maximized = false;
    bool minimized = false;
    fw::Point position{0, 0};  // physical
    std::optional<fw::Size> outer;  // physical; none: unreadable
    double scale = 1;
    // True from the start for windows of create_window; an overlay starts hidden and needs show().
    bool visible = true;
    bool overlay = false;
    bool ignores_pointer = false;
    std::string url;  // an overlay's page
    int moves = 0;    // set_position calls
  };
  struct View {
    fw::WebViewParams desc;
    bool visible = true;
    std::vector<std::string> loads;  // pages loaded after creation
    int fits = 0;  // set_webview_bounds calls
  };

  std::map<std::string, Window> windows;
  std::map<std::string, View> views;
  std::vector<std::tuple<std::string, std::string, std::string>> page_calls;  // view, function, json
  std::set<std::string> failing_windows, failing_views;  // labels whose creation fails
  // Fails one creation, whatever its label, and then clears itself; an entry in failing_views
  // fails until the test removes it.
  bool fail_next_webview = false;
  std::set<std::string> failing_reparents;  // web views whose move fails
  std::vector<fw::Monitor> monitors;
  // Either a point, or nullopt with an error text, which is how a test plays a pointer that cannot
  // be read.
  fw::PointerPosition pointer{fw::Point{0, 0}, {}};
  // Steps are kept here and not run, so a test that needs one has to call it itself and need not
  // wait for the delay.
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> later;  // run_later steps

  std::string create_window(const fw::WindowParams& desc) override {
    if (failing_windows.count(desc.label)) return "no display";
    Window w;
    w.desc = desc;
    w.title = desc.title;
    // Replaces a record that has the same label, so its counts and flags start over.
    windows[desc.label] = w;
    // Without a wished position the window stays at 0,0.
    if (desc.position) windows[desc.label].position = *desc.position;
    return {};
  }
  // Starts hidden, so that visible proves a later show(). Only the label and the size go into
  // desc, and the overlay mark makes reparent_webview refuse this window as a target.
  std::string create_overlay_window(const fw::OverlayParams& desc) override {
    if (failing_windows.count(desc.label)) return "no display";
    Window w;
    w.desc.label = desc.label;
    w.desc.inner_size = desc.inner_size;
    w.overlay = true;
    w.visible = false;
    w.url = desc.url;
    windows[desc.label] = w;
    return {};
  }
  bool has_window(const std::string& l) const override { return windows.count(l) != 0; }
  std::optional<fw::Point> outer_position(const std::string& l) const override {
    auto it = windows.find(l);
    if (it == windows.end()) return std::nullopt;
    return it->second.position;
  }
  std::optional<fw::Size> inner_size(const std::string& l) const override {
    auto it = windows.find(l);
    if (it == windows.end()) return std::nullopt;
    // Answers physical pixels: a logical 800 by 600 at scale 1.5 gives 1200 by 900.
    return fw::Size{it->second.desc.inner_size.width * it->second.scale, it->second.desc.inner_size.height * it->second.scale};
  }
  std::optional<double> scale_factor(const std::string& l) const override {
    auto it = windows.find(l);
    if (it == windows.end()) return std::nullopt;
    return it->second.scale;
  }
  std::optional<bool> is_maximized(const std::string& l) const override {
    auto it = windows.find(l);
    if (it == windows.end()) return std::nullopt;
    return it->second.maximized;
  }
  // Gives nullopt in two cases: there is no such window, or the test never set outer. The second
  // one plays a window whose frame size cannot be read.
  std::optional<fw::Size> outer_size(const std::string& l) const override {
    auto it = windows.find(l);
    if (it == windows.end()) return std::nullopt;
    return it->second.outer;
  }
  std::optional<bool> is_minimized(const std::string& l) const override {
    auto it = windows.find(l);
    if (it == windows.end()) return std::nullopt;
    return it->second.minimized;
  }
  std::optional<bool> is_visible(const std::string& l) const override {
    auto it = windows.find(l);
    if (it == windows.end()) return std::nullopt;
    return it->second.visible;
  }
  // Judged by the window's top left corner alone, not by its centre or by how much of it lies on a
  // monitor.
  std::optional<fw::Monitor> current_monitor(const std::string& l) const override {
    auto it = windows.find(l);
    if (it == windows.end()) return std::nullopt;
    return monitor_at(it->second.position);
  }
  std::optional<fw::Monitor> monitor_at(fw::Point p) const override {
    // The right and bottom edges are left out, so with two monitors 1920 wide side by side, x =
    // 1920 belongs to the second one. Where monitors overlap, the first in the list wins.
    for (const auto& m : monitors)
      if (p.x >= m.position.x && p.x < m.position.x + m.size.width && p.y >= m.position.y && p.y < m.position.y + m.size.height)
        return m;
    return std::nullopt;
  }
  fw::PointerPosition pointer_position() const override { return pointer; }
  // Counts each call, also one that sets the same place again, so a test can tell a needless move
  // from none.
  void set_position(const std::string& l, fw::Point p) override {
    windows[l].position = p;
    ++windows[l].moves;
  }
  void set_size(const std::string& l, fw::Size s) override { windows[l].desc.inner_size = s; }
  void set_ignore_pointer(const std::string& l, bool on) override { windows[l].ignores_pointer = on; }
  void hide(const std::string& l) override { windows[l].visible = false; }
  void set_title(const std::string& l, const std::string& t) override { windows[l].title = t; }
  void set_content_protected(const std::string& l, bool on) override { windows[l].protected_content = on; }
  void unminimize(const std::string& l) override { windows[l].minimized = false; }
  void show(const std::string& l) override { windows[l].visible = true; }
  void focus(const std::string&) override {}
  void minimize(const std::string& l) override { windows[l].minimized = true; }
  void toggle_maximize(const std::string& l) override { windows[l].maximized = !windows[l].maximized; }
  // The record goes at once and no event is sent; web views that were in the window stay in views.
  void close(const std::string& l) override { windows.erase(l); }
  void destroy(const std::string& l) override { windows.erase(l); }

  std::string create_webview(const fw::WebViewParams& desc) override {
    if (fail_next_webview || failing_views.count(desc.label)) {
      // Cleared on either kind of failure, so the next creation can succeed if its label is not in
      // failing_views.
      fail_next_webview = false;
      return "web process crashed";
    }
    views[desc.label] = View{desc, true};
    return {};
  }
  bool has_webview(const std::string& l) const override { return views.count(l) != 0; }
  void show_webview(const std::string& l, bool) override { views[l].visible = true; }
  void hide_webview(const std::string& l) override { views[l].visible = false; }
  // The bounds are not kept, only the fact that they were set.
  void set_webview_bounds(const std::string& l, fw::Point, fw::Size) override { ++views[l].fits; }
  void close_webview(const std::string& l) override { views.erase(l); }
  void load_page(const std::string& l, const std::string& url) override {
    // An unknown label is ignored, so a late load does not bring a closed view back into the map.
    if (views.count(l)) views[l].loads.push_back(url);
  }
  std::string reparent_webview(const std::string& l, const std::string& w) override {
    if (failing_reparents.count(l)) return "the web view cannot move";
    // The counts come first, so that windows[w] cannot add a record for an unknown window.
    if (!views.count(l) || !windows.count(w) || windows[w].overlay) return "no such web view or window";
    views[l].desc.window_label = w;
    return {};
  }
  // Looks among the windows, not the views, because an overlay's page is kept in its window
  // record.
  void navigate_webview(const std::string& l, const std::string& url) override {
    if (windows.count(l)) windows[l].url = url;
  }
  void call_page_function(const std::string& v, const std::string& f, const std::string& json) override {
    page_calls.emplace_back(v, f, json);
  }
  // Handlers are dropped, so nothing a test does to a window here calls back into the shell.
  void set_events(fw::WindowEvents) override {}
  void run_later(std::chrono::milliseconds delay, std::function<void()> step) override {
    later.emplace_back(delay, std::move(step));
  }

  // Dialogs answered from answers the test pushes; every request is kept in asked().
  fw::ScriptedDialogService scripted_dialogs;
  fw::DialogService& dialogs() override { return scripted_dialogs; }
};

}  // namespace test
