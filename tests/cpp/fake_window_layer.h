// A window layer that records what the shell asks of it, for tests without a display.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/scripted_dialogs.h"
#include "framework/window_layer.h"

namespace test {

class FakeWindowLayer : public fw::WindowLayer {
 public:
  struct Window {
    fw::WindowParams desc;
    std::string title;
    bool protected_content = false;
    bool maximized = false;
    bool minimized = false;
    fw::Point position{0, 0};
    double scale = 1;
  };
  struct View {
    fw::WebViewParams desc;
    bool visible = true;
    std::vector<std::string> loads;  // pages loaded after creation
  };

  std::map<std::string, Window> windows;
  std::map<std::string, View> views;
  std::vector<std::tuple<std::string, std::string, std::string>> page_calls;  // view, function, json
  std::set<std::string> failing_windows, failing_views;  // labels whose creation fails
  bool fail_next_webview = false;

  std::string create_window(const fw::WindowParams& desc) override {
    if (failing_windows.count(desc.label)) return "no display";
    windows[desc.label] = Window{desc, desc.title};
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
  void set_title(const std::string& l, const std::string& t) override { windows[l].title = t; }
  void set_content_protected(const std::string& l, bool on) override { windows[l].protected_content = on; }
  void unminimize(const std::string& l) override { windows[l].minimized = false; }
  void show(const std::string&) override {}
  void focus(const std::string&) override {}
  void minimize(const std::string& l) override { windows[l].minimized = true; }
  void toggle_maximize(const std::string& l) override { windows[l].maximized = !windows[l].maximized; }
  void close(const std::string& l) override { windows.erase(l); }
  void destroy(const std::string& l) override { windows.erase(l); }

  std::string create_webview(const fw::WebViewParams& desc) override {
    if (fail_next_webview || failing_views.count(desc.label)) {
      fail_next_webview = false;
      return "web process crashed";
    }
    views[desc.label] = View{desc, true};
    return {};
  }
  bool has_webview(const std::string& l) const override { return views.count(l) != 0; }
  void show_webview(const std::string& l, bool) override { views[l].visible = true; }
  void hide_webview(const std::string& l) override { views[l].visible = false; }
  void set_webview_bounds(const std::string&, fw::Point, fw::Size) override {}
  void close_webview(const std::string& l) override { views.erase(l); }
  void load_page(const std::string& l, const std::string& url) override {
    if (views.count(l)) views[l].loads.push_back(url);
  }
  void call_page_function(const std::string& v, const std::string& f, const std::string& json) override {
    page_calls.emplace_back(v, f, json);
  }
  void set_events(fw::WindowEvents) override {}

  // Dialogs answered from answers the test pushes; every request is kept in asked().
  fw::ScriptedDialogService scripted_dialogs;
  fw::DialogService& dialogs() override { return scripted_dialogs; }
};

}  // namespace test
