/*
 * Checks how tabs move between windows, from the geometry of a window opened at the pointer up to
 * the page commands that trigger a move. The first tests call free functions with plain values;
 * the rest share a fixture in which a real Shell works on an AppState and a fake window layer.
 * Each move is therefore checked on two sides: the records in the state (order, shown tab, owner)
 * and what the layer was told (views, windows, page calls). Tests from the commands section on go
 * through run, as a page would, and also check the answer's body. Windows must be opened and
 * placed before the pointer is used, since a detach picks its target from those positions.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "command_calls.h"
#include "fake_window_layer.h"
#include "shell/files/staging.h"
#include "shell/windows/tab_moves.h"
#include "shell/windows/windows.h"

namespace {

using Ids = std::vector<std::string>;
using Json = nlohmann::json;
using test::json_call;

// --- The window opened at the pointer ---

struct GeometryCase {
  const char* what;
  // The pointer, the monitor and source_inner are physical pixels; the expected position and size
  // are logical ones.
  fw::Point pointer;
  std::optional<fw::Monitor> monitor;
  // With a monitor, its own scale converts the pointer while this one converts only source_inner.
  // Without a monitor, this scale converts both: pointer 1000,800 at scale 2 becomes 500,400.
  std::optional<double> source_scale;
  std::optional<fw::Size> source_inner;
  // Before clamping, this is the logical pointer minus 140 across and 18 down, so 500,400 gives
  // 360,382.
  fw::Point position;
  fw::Size size;
};

TEST(WindowAtPointer, PlacesThePointerOverTheStripAndKeepsTheWindowOnItsMonitor) {
  const fw::Monitor hd{{0, 0}, {1920, 1080}, 1};
  const fw::Monitor hidpi{{0, 0}, {3840, 2160}, 2};
  const fw::Monitor right{{1920, 0}, {1920, 1080}, 1};
  const fw::Monitor one_and_half{{0, 0}, {2880, 1620}, 1.5};
  // Worked example for "scale 2, clamped": the pointer 3000,2000 becomes 1500,1000 and the wanted
  // corner 1360,982. The monitor is 1920 x 1080 logical and the window 1280 x 880, so x stops at
  // 1920 - 1280 = 640. Vertically the rows leave 28 units of the monitor unused: y stops at 1080 -
  // 28 - 880 = 172, and a 1200 high window shrinks to 1052. A window too large for its monitor is
  // cut to fit and starts at the edge.
  const GeometryCase cases[] = {
      {"nothing known", {500, 400}, std::nullopt, std::nullopt, std::nullopt, {360, 382}, {1280, 880}},
      {"small window in the middle", {900, 400}, hd, 1, fw::Size{800, 600}, {760, 382}, {800, 600}},
      {"clamped right and bottom", {1000, 500}, hd, 1, fw::Size{1280, 880}, {640, 172}, {1280, 880}},
      {"clamped at the left edge", {50, 300}, hd, 1, fw::Size{800, 600}, {0, 282}, {800, 600}},
      {"clamped at the top edge", {700, 5}, hd, 1, fw::Size{800, 600}, {560, 0}, {800, 600}},
      {"second monitor's left edge", {1930, 600}, right, 1, fw::Size{800, 400}, {1920, 582}, {800, 400}},
      {"scale 2 on both sides", {2000, 800}, hidpi, 2, fw::Size{1600, 1200}, {860, 382}, {800, 600}},
      {"scale 2, clamped", {3000, 2000}, hidpi, 2, fw::Size{2560, 1760}, {640, 172}, {1280, 880}},
      {"monitor 1.5, source 1", {1500, 600}, one_and_half, 1, fw::Size{900, 600}, {860, 382}, {900, 600}},
      {"taller than the monitor", {900, 500}, hd, 1, fw::Size{1000, 1200}, {760, 0}, {1000, 1052}},
      {"wider than the monitor", {900, 400}, hd, 1, fw::Size{2500, 600}, {0, 382}, {1920, 600}},
      {"no monitor: the source's scale", {1000, 800}, std::nullopt, 2, fw::Size{2000, 1600}, {360, 382}, {1000, 800}},
      {"no monitor, far off screen: no clamping", {-900, 9000}, std::nullopt, 1, fw::Size{800, 600}, {-1040, 8982}, {800, 600}},
      {"unreadable scale counts as 1", {500, 400}, std::nullopt, 0, fw::Size{1000, 700}, {360, 382}, {1000, 700}},
      {"unreadable size: the default", {900, 500}, hd, 1, std::nullopt, {640, 172}, {1280, 880}},
  };
  for (const auto& c : cases) {
    auto g = shell::window_at_pointer(c.pointer, c.monitor, c.source_scale, c.source_inner);
    EXPECT_DOUBLE_EQ(g.position.x, c.position.x) << c.what;
    EXPECT_DOUBLE_EQ(g.position.y, c.position.y) << c.what;
    EXPECT_DOUBLE_EQ(g.inner_size.width, c.size.width) << c.what;
    EXPECT_DOUBLE_EQ(g.inner_size.height, c.size.height) << c.what;
  }
}

// --- Whether a point lies in a window ---

TEST(CursorInWindow, CountsTheOuterFrameOfShownWindowsOnly) {
  test::FakeWindowLayer layer;
  auto& w = layer.windows["w1"];
  // The left edge counts as 100, not 100.7, which is why the point at 100.2 is expected inside.
  // The frame is half open: 100 up to but not including 900 across, and 50 up to but not including
  // 650 down.
  w.position = {100.7, 50};  // placed on whole pixels: 100
  w.outer = fw::Size{800, 600};
  struct Case {
    double x, y;
    bool inside;
  } const points[] = {{100, 50, true},  {100.2, 50, true}, {899.9, 649.9, true}, {900, 300, false},
                      {99.9, 300, false}, {500, 650, false}, {500, 49, false},    {-500, -500, false}};
  for (const auto& p : points) EXPECT_EQ(shell::cursor_in_window(layer, "w1", p.x, p.y), p.inside) << p.x << "," << p.y;

  w.minimized = true;
  EXPECT_FALSE(shell::cursor_in_window(layer, "w1", 500, 300)) << "minimized";
  // Each state is put back before the next one is tried, so every refusal has a single cause. The
  // point 500,300 lies well inside the frame and would count if the window were shown.
  w.minimized = false;
  w.visible = false;
  EXPECT_FALSE(shell::cursor_in_window(layer, "w1", 500, 300)) << "hidden";
  w.visible = true;
  // Without an outer size there is no frame to test against, and the answer is no rather than an
  // error.
  w.outer.reset();
  EXPECT_FALSE(shell::cursor_in_window(layer, "w1", 500, 300)) << "size unknown";
  EXPECT_FALSE(shell::cursor_in_window(layer, "w404", 500, 300)) << "no such window";
}

// --- Moving a tab: records, selection and strips ---

struct TabMoves : ::testing::Test {
  // The shell works on these two objects themselves: tests change them after sh is built and
  // expect the shell to see it. They are declared before sh so that they exist when it is
  // constructed and outlive it.
  shell::AppState state;
  test::FakeWindowLayer layer;
  shell::Shell sh{state, layer, "http://localhost:47615/index.html", ""};

  // A window with `count` tabs, the `active`-th shown; answers the window's label and tab ids.
  std::pair<std::string, Ids> window_with(int count, int active = 0) {
    // Both results are dereferenced unchecked, so a failure to open must not be scripted before
    // this helper runs. The count has to be at least 1 and `active` below it, because ids is
    // indexed without a check.
    auto w = *shell::create_window(sh);
    Ids ids;
    for (int i = 0; i < count; ++i) ids.push_back(*shell::open_tab(sh, w, {}, i == 0));
    shell::select_tab(sh, ids[static_cast<std::size_t>(active)], true);
    return {w, ids};
  }
  // Places a window on the screen (physical pixels).
  void place(const std::string& w, fw::Point at, fw::Size outer) {
    layer.windows[w].position = at;
    layer.windows[w].outer = outer;
  }
  Ids order(const std::string& w) {
    // Returns a copy, so a test can hold an order and compare it after later moves. An unknown
    // label makes at() throw, which ends the test.
    return state.windows.with([&](auto& ws) { return ws.at(w).order; });
  }
  std::string active(const std::string& w) {
    return state.windows.with([&](auto& ws) { return ws.at(w).active_tab; });
  }
  std::string owner(const std::string& tab) {
    return state.tabs.with([&](auto& tabs) { return tabs.at(tab).window_label; });
  }
  bool confirmed(const std::string& w) {
    return state.windows.with([&](auto& ws) { return ws.at(w).close_confirmed; });
  }
  std::string current() {
    return state.current_window.with([](auto& c) { return c.value_or(""); });
  }
  // The last tab list pushed to a page of `w`.
  Json last_list(const std::string& tab) {
    // Searches from the newest call backwards, because a page gets a fresh list on every push and
    // only the latest one counts. The match is on the tab id of the receiving page, not on a
    // window label. With no push at all the result is a null value of size 0, so a size check
    // fails instead of crashing.
    for (auto it = layer.page_calls.rbegin(); it != layer.page_calls.rend(); ++it)
      if (std::get<0>(*it) == tab && std::get<1>(*it) == "__tarvoTabs") return Json::parse(std::get<2>(*it));
    return nullptr;
  }
  test::Answer run(const std::string& command, Json args, const std::string& tab, const std::string& window) {
    // `tab` and `window` name the page that sends the command, which need not be the tab named in
    // the arguments.
    return test::run_command(sh, json_call(command, std::move(args), tab, window));
  }
};

TEST_F(TabMoves, MovedActiveTabLandsAfterTheTargetsShownTabAndTheOldWindowShowsANeighbour) {
  // Windows and tabs draw their numbers from one counter that starts afresh with each test: w1
  // takes 1, its tabs 2 to 4, the second window 5 and its tabs 6 and 7.
  auto [a, as] = window_with(3, 1);  // [t2 t3 t4], t3 shown
  auto [b, bs] = window_with(2, 0);  // [t6 t7], t6 shown
  shell::reparent_tab(sh, as[1], b, std::nullopt);

  EXPECT_EQ(order(a), (Ids{as[0], as[2]}));
  EXPECT_EQ(active(a), as[2]) << "the right neighbour";
  EXPECT_TRUE(layer.views[as[2]].visible);
  EXPECT_EQ(order(b), (Ids{bs[0], as[1], bs[1]}));
  EXPECT_EQ(active(b), as[1]);
  EXPECT_EQ(owner(as[1]), b);
  // Views are keyed by tab id, which does not change in a move; only the window label in the
  // view's description does.
  EXPECT_EQ(layer.views[as[1]].desc.window_label, b) << "the same web view, now in the target";
  EXPECT_TRUE(layer.views[as[1]].visible);
  EXPECT_FALSE(layer.views[bs[0]].visible);
  EXPECT_EQ(current(), b);
  // The lists are read from pages that are not shown or were not moved, which proves that the push
  // reaches the other pages of both windows too.
  EXPECT_EQ(last_list(as[0]).size(), 2u) << "the old window's strip was pushed";
  EXPECT_EQ(last_list(bs[1]).size(), 3u) << "the target's strip was pushed";
  EXPECT_EQ(last_list(as[1])[1]["active"], true);
  EXPECT_TRUE(layer.windows.count(a));
}

TEST_F(TabMoves, NeighbourSelectionAndInsertionPlaces) {
  struct Case {
    const char* what;
    int moved, shown;               // positions in the source's [0 1 2]
    // Without an index the tab goes right after the target's shown one: shown at 0 gives place 1,
    // shown at 1 gives place 2. An index is used as given and anything past the end appends, so 99
    // in a strip of two gives place 2.
    std::optional<std::size_t> at;  // index in the target's [0 1]
    int target_active;              // -1: the target shows nothing
    // Counted in the strip before the move. Taking the shown tab 2 out of [0 1 2] leaves nothing
    // on its right, so 1 is shown; taking out 0 also shows 1; taking out a tab that was not shown
    // keeps the selection at 0.
    int source_shows_after;         // position in the source's original order
    int position_in_target;
  } const cases[] = {
      {"last shown tab: its left neighbour", 2, 2, std::nullopt, 0, 1, 1},
      {"first shown tab: its right neighbour", 0, 0, std::nullopt, 1, 1, 2},
      {"hidden tab: the selection stays", 1, 0, std::nullopt, 0, 0, 1},
      {"index inside the target", 1, 1, 0, 0, 2, 0},
      {"index beyond the end appends", 1, 1, 99, 0, 2, 2},
      {"target without a shown tab appends", 1, 1, std::nullopt, -1, 2, 2},
  };
  for (const auto& c : cases) {
    auto [a, as] = window_with(3, c.shown);
    auto [b, bs] = window_with(2, 0);
    // The record is edited directly to get a window with no shown tab, a state that window_with
    // does not produce.
    if (c.target_active < 0) state.windows.with([&](auto& ws) { ws.at(b).active_tab.clear(); });
    else shell::select_tab(sh, bs[static_cast<std::size_t>(c.target_active)], true);
    const std::string moved = as[static_cast<std::size_t>(c.moved)];
    shell::reparent_tab(sh, moved, b, c.at);
    EXPECT_EQ(active(a), as[static_cast<std::size_t>(c.source_shows_after)]) << c.what;
    auto target = order(b);
    ASSERT_EQ(target.size(), 3u) << c.what;
    EXPECT_EQ(target[static_cast<std::size_t>(c.position_in_target)], moved) << c.what;
    // The moved tab becomes the shown one in the target in every case, even when it was hidden in
    // its source.
    EXPECT_EQ(active(b), moved) << c.what;
  }
}

TEST_F(TabMoves, AWindowEmptiedByAMoveClosesWithoutAQuestion) {
  auto [a, as] = window_with(1);
  auto [b, bs] = window_with(1);
  // A dirty tab would be the reason for a question on closing. Here it has already left for the
  // target when the source closes, so no dialog may appear.
  state.tabs.with([&](auto& tabs) { tabs.at(as[0]).dirty = true; });
  shell::reparent_tab(sh, as[0], b, std::nullopt);
  // The window's record is still in the state at this point although the layer has dropped the
  // window; otherwise at() in order and confirmed would throw.
  EXPECT_TRUE(order(a).empty());
  EXPECT_TRUE(confirmed(a)) << "the close skips the unsaved-changes question";
  EXPECT_FALSE(layer.windows.count(a)) << "the emptied window was closed";
  EXPECT_EQ(order(b), (Ids{bs[0], as[0]}));
  EXPECT_TRUE(layer.views.count(as[0])) << "the dirty tab lives on in the target";
  EXPECT_TRUE(layer.scripted_dialogs.asked().empty());
}

TEST_F(TabMoves, NoChangeForUnknownTabsTheSameWindowAndAFailedMove) {
  auto [a, as] = window_with(2);
  auto [b, bs] = window_with(1);
  auto calls = layer.page_calls.size();
  shell::reparent_tab(sh, "t99", b, std::nullopt);
  // A move to the same window is ignored even with an index. Reordering inside a window goes
  // through tab_move instead.
  shell::reparent_tab(sh, as[1], a, 0);
  // An unchanged number of page calls shows that no strip was pushed for either ignored request.
  EXPECT_EQ(layer.page_calls.size(), calls);

  // The layer now refuses to move this view. The records must then still agree with the view:
  // order, owner and the view's window label all stay on the source side.
  layer.failing_reparents.insert(as[0]);
  testing::internal::CaptureStderr();
  shell::reparent_tab(sh, as[0], b, std::nullopt);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "reparent: the web view cannot move\n");
  EXPECT_EQ(order(a), as);
  EXPECT_EQ(order(b), bs);
  EXPECT_EQ(owner(as[0]), a);
  EXPECT_EQ(layer.views[as[0]].desc.window_label, a);
}

TEST_F(TabMoves, TheMovedViewIsFittedAtOnceAndTwiceLaterWhileItStaysThere) {
  auto [a, as] = window_with(2);
  auto [b, bs] = window_with(1);
  auto [c, cs] = window_with(1);
  shell::reparent_tab(sh, as[1], b, std::nullopt);
  EXPECT_EQ(layer.views[as[1]].fits, 1);
  // Delayed work is collected here as pairs of delay and callback and runs only when the test
  // calls it, so no real time passes.
  ASSERT_EQ(layer.later.size(), 2u);
  EXPECT_EQ(layer.later[0].first.count(), 120);
  EXPECT_EQ(layer.later[1].first.count(), 620);
  layer.later[0].second();
  EXPECT_EQ(layer.views[as[1]].fits, 2);
  // Moved on before the last refit: the old window's refit leaves it alone.
  shell::reparent_tab(sh, as[1], c, std::nullopt);
  // Read after the second move, since that move fits the view again for its new window. Entry 1
  // still belongs to the first move and must add nothing.
  int fits = layer.views[as[1]].fits;
  layer.later[1].second();
  EXPECT_EQ(layer.views[as[1]].fits, fits);
}

// --- The commands ---

TEST_F(TabMoves, DetachMovesIntoTheWindowUnderThePointerEvenAWindowsOnlyTab) {
  auto [a, as] = window_with(1);
  auto [b, bs] = window_with(2);
  place(a, {0, 0}, {800, 600});
  place(b, {1000, 0}, {800, 600});
  // The point lies in the second window, which spans 1000 to 1800 across, and outside the source.
  // The tab then lands after the target's shown tab, and its emptied source closes.
  layer.pointer = {fw::Point{1200, 300}, {}};
  auto answer = run("tab_detach", {{"id", as[0]}}, as[0], a);
  EXPECT_EQ(answer.body, R"("moved")");
  EXPECT_EQ(owner(as[0]), b);
  EXPECT_EQ(order(b), (Ids{bs[0], as[0], bs[1]}));
  EXPECT_FALSE(layer.windows.count(a));
}

TEST_F(TabMoves, DetachIgnoresMinimizedAndHiddenWindowsAndNeverTheSourceItself) {
  auto [a, as] = window_with(2);
  auto [b, bs] = window_with(1);
  auto [c, cs] = window_with(1);
  place(a, {0, 0}, {800, 600});
  place(b, {1000, 0}, {800, 600});
  place(c, {1000, 0}, {800, 600});
  // Both windows lie under the pointer and each is ruled out by one property, so the detach finds
  // no target and opens a new window.
  layer.windows[b].minimized = true;
  layer.windows[c].visible = false;
  layer.pointer = {fw::Point{1200, 300}, {}};
  EXPECT_EQ(run("tab_detach", {{"id", as[1]}}, as[1], a).body, R"("new")");
  EXPECT_EQ(order(b), bs);
  EXPECT_EQ(order(c), cs);
}

TEST_F(TabMoves, DetachIntoEmptySpaceOpensANewWindowAtThePointer) {
  auto [a, as] = window_with(3, 1);
  place(a, {0, 0}, {800, 600});
  // Scale 2 applies to source and monitor alike. The pointer 2000,1000 becomes 1000,500 and, less
  // 140 and 18, gives the corner 860,482. That needs no clamping: the lowest start allowed for a
  // height of 500 is 1080 - 28 - 500 = 552.
  layer.windows[a].scale = 2;
  layer.windows[a].desc.inner_size = {700, 500};  // logical; 1400 x 1000 physical
  layer.monitors = {{{0, 0}, {3840, 2160}, 2}};
  layer.pointer = {fw::Point{2000, 1000}, {}};
  auto answer = run("tab_detach", {{"id", as[1]}}, as[1], a);
  EXPECT_EQ(answer.body, R"("new")");
  std::string w = owner(as[1]);
  ASSERT_NE(w, a);
  const auto& desc = layer.windows[w].desc;
  ASSERT_TRUE(desc.position);
  EXPECT_DOUBLE_EQ(desc.position->x, 860);
  EXPECT_DOUBLE_EQ(desc.position->y, 482);
  EXPECT_DOUBLE_EQ(desc.inner_size.width, 700);
  EXPECT_DOUBLE_EQ(desc.inner_size.height, 500);
  EXPECT_EQ(order(w), Ids{as[1]});
  EXPECT_EQ(order(a), (Ids{as[0], as[2]}));
  EXPECT_EQ(current(), w);
}

TEST_F(TabMoves, DetachOfAWindowsOnlyTabOverNoOtherWindowChangesNothing) {
  auto [a, as] = window_with(1);
  place(a, {0, 0}, {800, 600});
  // The first point is over the tab's own window, the second over empty space. Neither may replace
  // a window by another one holding the same single tab.
  for (fw::Point p : {fw::Point{400, 300}, fw::Point{1500, 900}}) {
    layer.pointer = {p, {}};
    EXPECT_EQ(run("tab_detach", {{"id", as[0]}}, as[0], a).body, R"("only")");
  }
  EXPECT_EQ(layer.windows.size(), 1u);
  EXPECT_EQ(order(a), as);
}

TEST_F(TabMoves, DetachFailures) {
  auto [a, as] = window_with(2);
  place(a, {0, 0}, {800, 600});
  auto failed = [&](const test::Answer& answer, const std::string& text) {
    EXPECT_GE(answer.status, 400);
    EXPECT_EQ(answer.body, text);
  };
  failed(run("tab_detach", {{"id", "t99"}}, as[0], a), "no such tab");

  // The text that comes with an absent pointer is passed on as the body of the failed answer.
  layer.pointer = {std::nullopt, "no pointer"};
  failed(run("tab_detach", {{"id", as[1]}}, as[1], a), "no pointer");

  layer.pointer = {fw::Point{1500, 900}, {}};
  // Labels come from the shared counter, so the next window's label can be worked out in advance:
  // counter value plus 1. The lambda only reads the counter. Nothing may take a number between
  // this line and the command, or the failure would hit no window.
  layer.failing_windows.insert("w" + std::to_string(state.label_counter.with([](auto& n) { return n + 1; })));
  testing::internal::CaptureStderr();
  failed(run("tab_detach", {{"id", as[1]}}, as[1], a), "window");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "window: no display\n");
  EXPECT_EQ(owner(as[1]), a) << "the tab stays where it was";
  EXPECT_EQ(order(a), as);

  // Comes last because it removes the calling window from the layer for good, while its records
  // remain in the state.
  layer.windows.erase(a);
  failed(run("tab_detach", {{"id", as[1]}}, as[1], a), "no window");
}

TEST_F(TabMoves, MoveReordersWithinTheCallersWindowOrTakesATabFromAnother) {
  auto [a, as] = window_with(3);
  auto [b, bs] = window_with(2, 1);
  auto null = [](const test::Answer& answer) { return answer.status == 200 && answer.body == "null"; };
  // The index counts places after the tab has been taken out: moving the first of [0 1 2] to 2
  // gives [1 2 0].
  EXPECT_TRUE(null(run("tab_move", {{"id", as[0]}, {"to", 2u}}, as[0], a)));
  EXPECT_EQ(order(a), (Ids{as[1], as[2], as[0]}));
  EXPECT_TRUE(null(run("tab_move", {{"id", as[2]}, {"to", 40u}}, as[0], a)));
  EXPECT_EQ(order(a), (Ids{as[1], as[0], as[2]})) << "beyond the end appends";
  // An unknown tab is answered like a success here, while tab_detach and tab_to_window report "no
  // such tab".
  EXPECT_TRUE(null(run("tab_move", {{"id", "t99"}, {"to", 0u}}, as[0], a)));
  EXPECT_EQ(order(a), (Ids{as[1], as[0], as[2]}));
  EXPECT_EQ(last_list(as[0]).size(), 3u);

  // The tab belongs to the other window, so the command moves it into the caller's window at the
  // given index and shows it there.
  EXPECT_TRUE(null(run("tab_move", {{"id", bs[1]}, {"to", 1u}}, as[0], a)));
  EXPECT_EQ(order(a), (Ids{as[1], bs[1], as[0], as[2]}));
  EXPECT_EQ(active(a), bs[1]);
  EXPECT_EQ(order(b), Ids{bs[0]});
  EXPECT_EQ(active(b), bs[0]);

  // A negative index is refused while the arguments are read, before any tab moves.
  auto bad = run("tab_move", {{"id", as[0]}, {"to", -1}}, as[0], a);
  EXPECT_EQ(bad.body, "invalid args `to` for command `tab_move`");
}

TEST_F(TabMoves, ToWindowMovesOneOfSeveralTabsIntoANewWindowOfTheSameSize) {
  auto [a, as] = window_with(1);
  EXPECT_EQ(run("tab_to_window", {{"id", as[0]}}, as[0], a).body, "null");
  EXPECT_EQ(state.windows.with([](auto& ws) { return ws.size(); }), 1u) << "a window's only tab stays";

  auto [b, bs] = window_with(2);
  // The physical inner size is 1800 x 1400 at this scale; dividing by 2 again must give the new
  // window the logical 900 x 700.
  layer.windows[b].scale = 2;
  layer.windows[b].desc.inner_size = {900, 700};
  EXPECT_EQ(run("tab_to_window", {{"id", bs[1]}}, bs[1], b).body, "null");
  std::string w = owner(bs[1]);
  ASSERT_NE(w, b);
  EXPECT_DOUBLE_EQ(layer.windows[w].desc.inner_size.width, 900);
  EXPECT_DOUBLE_EQ(layer.windows[w].desc.inner_size.height, 700);
  EXPECT_EQ(order(w), Ids{bs[1]});
  EXPECT_EQ(order(b), Ids{bs[0]});
  EXPECT_EQ(run("tab_to_window", {{"id", "t99"}}, bs[0], b).body, "no such tab");
}

TEST_F(TabMoves, NewTabTakesStagedFilesOnceAndNewWindowOpensAnEmptyOne) {
  auto [a, as] = window_with(1);
  std::string token = state.staged.with([](auto& staged) {
    return shell::stage_pending_file(staged, shell::InMemory{"report.pdf", "/docs", nullptr}).token;
  });
  // The second token matches nothing staged and is skipped, so one tab opens with a single pending
  // file.
  EXPECT_EQ(run("tab_new", {{"tokens", {token, "t404-1"}}}, as[0], a).body, "null");
  auto after = order(a);
  ASSERT_EQ(after.size(), 2u);
  auto first = state.tabs.with([&](auto& tabs) { return tabs.at(after[1]); });
  EXPECT_EQ(first.name, "report.pdf");
  EXPECT_TRUE(first.doc);
  EXPECT_EQ(first.pending_files.size(), 1u);
  EXPECT_EQ(active(a), after[1]);

  // The same token again finds nothing, because the first use took the file out of the staging
  // area.
  EXPECT_EQ(run("tab_new", {{"tokens", {token}}}, as[0], a).body, "null");
  auto again = state.tabs.with([&](auto& tabs) { return tabs.at(order(a)[2]); });
  EXPECT_EQ(again.name, "") << "a used token opens an empty tab";
  EXPECT_FALSE(again.doc);

  auto windows = layer.windows.size();
  EXPECT_EQ(run("new_window", Json::object(), as[0], a).body, "null");
  EXPECT_EQ(layer.windows.size(), windows + 1);
}

TEST_F(TabMoves, CloseClosesTheNamedTabOrTheCaller) {
  auto [a, as] = window_with(3);
  EXPECT_EQ(run("tab_close", {{"id", as[1]}}, as[0], a).body, "null");
  EXPECT_EQ(order(a), (Ids{as[0], as[2]}));
  // A null id stands for the page that sent the command, here the third tab, whose view must be
  // gone afterwards.
  EXPECT_EQ(run("tab_close", {{"id", nullptr}}, as[2], a).body, "null");
  EXPECT_EQ(order(a), Ids{as[0]});
  EXPECT_FALSE(layer.views.count(as[2]));
}

}  // namespace
