/*
 * Checks how windows and tabs are opened, selected and placed, using a fake window layer whose
 * views, windows and page calls the tests can read and alter. Opening or selecting a tab changes
 * the records in the shared state, the visible view in the layer and the strip sent to the page,
 * so the tests compare these with each other. Failures are set up before the call that meets them,
 * and must leave no half-made records. Expected labels depend on the exact order of the opening
 * calls, since windows and tabs share one counter.
 */
#include <gtest/gtest.h>

#include "fake_window_layer.h"
#include "shell/windows/windows.h"

namespace {

struct WindowsTest : ::testing::Test {
  shell::AppState state;
  test::FakeWindowLayer layer;
  shell::Shell sh{state, layer, "http://localhost:47615/index.html", "/* bridge */"};

  std::vector<std::string> order(const std::string& w) {
    return state.windows.with([&](auto& ws) { return ws.at(w).order; });
  }
  std::string active(const std::string& w) {
    return state.windows.with([&](auto& ws) { return ws.at(w).active_tab; });
  }
};

TEST_F(WindowsTest, LabelsShareOneCounterAcrossWindowsAndTabs) {
  auto w = shell::open_window_with_files(sh, {});
  EXPECT_EQ(*w, "w1");
  EXPECT_EQ(order("w1"), std::vector<std::string>{"t2"});
  shell::open_tab(sh, "w1", {}, false);
  EXPECT_EQ(shell::create_window(sh).value(), "w4");
  // The calls above used w1, t2, t3 and w4. Creating a bare window takes a single label because it
  // opens no tab, so the next number is 5 whatever the prefix.
  EXPECT_EQ(state.next_label("t"), "t5");
}

TEST_F(WindowsTest, WindowWithFilesShowsTheFirstAndListsAllInOrder) {
  shell::open_window_with_files(sh, {"/docs/a.pdf", "/docs/b.png", "/docs/c.hwp"});
  EXPECT_EQ(order("w1"), (std::vector<std::string>{"t2", "t3", "t4"}));
  EXPECT_EQ(active("w1"), "t2");
  EXPECT_TRUE(layer.views["t2"].visible);
  EXPECT_FALSE(layer.views["t3"].visible);
  EXPECT_FALSE(layer.views["t4"].visible);
  auto [view, function, json] = layer.page_calls.back();
  EXPECT_EQ(function, "__tarvoTabs");
  // Compared as text, so the order of the keys counts as well as their values. Each name is the
  // last part of the path.
  EXPECT_EQ(json,
            R"([{"id":"t2","name":"a.pdf","dirty":false,"doc":true,"active":true},)"
            R"({"id":"t3","name":"b.png","dirty":false,"doc":true,"active":false},)"
            R"({"id":"t4","name":"c.hwp","dirty":false,"doc":true,"active":false}])");
}

TEST_F(WindowsTest, ActivatedTabIsInsertedAfterTheActiveOne) {
  shell::open_window_with_files(sh, {"/a.pdf", "/b.pdf"});  // [t2, t3], t2 active
  auto id = shell::open_tab(sh, "w1", {}, true);
  // The new tab goes in right after t2, the active one, and pushes t3 along; appending it would
  // give t2, t3, t4.
  EXPECT_EQ(order("w1"), (std::vector<std::string>{"t2", "t4", "t3"}));
  EXPECT_EQ(active("w1"), *id);
  EXPECT_TRUE(layer.views["t4"].visible);
  EXPECT_FALSE(layer.views["t2"].visible);
}

TEST_F(WindowsTest, HiddenTabGoesToTheEndAndOnlyRefreshesTheStrip) {
  shell::open_window_with_files(sh, {});
  // Only growth is checked later, so the number of refreshes per opened tab stays free to change.
  auto calls = layer.page_calls.size();
  shell::open_tab(sh, "w1", {}, false);
  EXPECT_EQ(order("w1"), (std::vector<std::string>{"t2", "t3"}));
  EXPECT_EQ(active("w1"), "t2");
  EXPECT_FALSE(layer.views["t3"].visible);
  EXPECT_GT(layer.page_calls.size(), calls);
}

TEST_F(WindowsTest, FailedTabLeavesNoRecordBehind) {
  shell::create_window(sh);
  layer.fail_next_webview = true;
  EXPECT_FALSE(shell::open_tab(sh, "w1", {shell::OnDisk{"/a.pdf"}}, true));
  // The window was created without tabs, so an empty order shows that the failed tab was not left
  // in the strip, just as the next check shows it left no record.
  EXPECT_TRUE(order("w1").empty());
  EXPECT_TRUE(state.tabs.with([](auto& t) { return t.empty(); }));
}

TEST_F(WindowsTest, TabWithoutWindowRecordLeavesNoRecordBehind) {
  EXPECT_FALSE(shell::open_tab(sh, "w9", {}, true));
  EXPECT_TRUE(state.tabs.with([](auto& t) { return t.empty(); }));
  EXPECT_TRUE(layer.views.empty());
}

TEST_F(WindowsTest, FailedWindowGivesNone) {
  // The label is known in advance: the first window of a fresh state is w1. The failure must be
  // registered before the window is opened.
  layer.failing_windows.insert("w1");
  EXPECT_FALSE(shell::open_window_with_files(sh, {}));
  EXPECT_TRUE(state.windows.with([](auto& w) { return w.empty(); }));
}

TEST_F(WindowsTest, EmptyTitleShowsTheProductNameAndShieldFollowsTheTab) {
  shell::open_window_with_files(sh, {"/a.pdf", "/b.pdf"});
  // Changing the records alone does not touch the window; the selections below carry the title and
  // the shield over to it.
  state.tabs.with([](auto& tabs) {
    tabs["t2"].title = "";
    tabs["t3"].title = "b.pdf - Tarvo";
    tabs["t3"].shield = true;
  });
  shell::select_tab(sh, "t3", true);
  EXPECT_EQ(layer.windows["w1"].title, "b.pdf - Tarvo");
  EXPECT_TRUE(layer.windows["w1"].protected_content);
  shell::select_tab(sh, "t2", true);
  EXPECT_EQ(layer.windows["w1"].title, "Tarvo");
  EXPECT_FALSE(layer.windows["w1"].protected_content);
}

TEST_F(WindowsTest, TabListOmitsIdsWithoutRecords) {
  // The order names t7, which gets no record below. It must be skipped without leaving a gap, so
  // t3 becomes the second entry.
  shell::WindowRecord w{{"t2", "t7", "t3"}, "t3", false};
  std::map<std::string, shell::TabRecord> tabs;
  tabs["t2"].name = "a.pdf";
  tabs["t3"].name = "b.pdf";
  auto list = shell::tab_list_json(w, tabs);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], "t2");
  EXPECT_EQ(list[1]["id"], "t3");
  EXPECT_EQ(list[1]["active"], true);
}

struct CascadeCase {
  fw::Point physical;
  double scale;
  bool maximized;
  // Empty when no position should be suggested, as for a maximized window.
  std::optional<fw::Point> expected;
};

TEST_F(WindowsTest, CascadeFromTheCurrentWindow) {
  // The physical position is divided by the scale before 28 is added on both axes: 100 and 60 at
  // scale 2 become 50 and 30, then 78 and 58.
  const CascadeCase cases[] = {
      {{100, 60}, 2, false, fw::Point{78, 58}},
      {{0, 0}, 1, false, fw::Point{28, 28}},
      {{300, 200}, 1, true, std::nullopt},
  };
  for (const auto& c : cases) {
    layer.windows.clear();
    layer.windows["w1"] = {};
    layer.windows["w1"].position = c.physical;
    layer.windows["w1"].scale = c.scale;
    layer.windows["w1"].maximized = c.maximized;
    state.current_window.with([](auto& w) { w = "w1"; });
    auto pos = shell::cascade_position(sh);
    // Fatal on a mismatch, so the block below never dereferences an empty expected value.
    ASSERT_EQ(pos.has_value(), c.expected.has_value());
    if (pos) {
      EXPECT_DOUBLE_EQ(pos->x, c.expected->x);
      EXPECT_DOUBLE_EQ(pos->y, c.expected->y);
    }
  }
  // A current label that the layer has no window for also gives no position.
  state.current_window.with([](auto& w) { w = "w404"; });
  EXPECT_FALSE(shell::cascade_position(sh));
}

TEST_F(WindowsTest, NewWindowUsesDefaultAndMinimumSizes) {
  shell::create_window(sh);
  const auto& desc = layer.windows["w1"].desc;
  EXPECT_EQ(desc.inner_size.width, 1280);
  EXPECT_EQ(desc.inner_size.height, 880);
  EXPECT_EQ(desc.min_inner_size.width, 720);
  EXPECT_EQ(desc.min_inner_size.height, 540);
  EXPECT_EQ(desc.title, "Tarvo");
  // No window was current when this one was created, so there was nothing to cascade from.
  EXPECT_FALSE(desc.position);
}

}  // namespace
