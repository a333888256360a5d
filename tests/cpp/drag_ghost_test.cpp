/*
 * Checks the drag ghost from its pure helpers up to the whole command: the data URL that holds the
 * card, the rounding of pointer coordinates, and the window that drag_ghost shows, moves and
 * hides. The command tests share a fixture whose fake window layer takes the place of a display. A
 * test sets layer.pointer, sends drag_ghost through the shell and reads the recorded window back.
 * Moves after the first placing come from a follower, so a test has to pump the main loop before
 * it looks for them.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>

#include "command_calls.h"
#include "fake_window_layer.h"
#include "shell/ghost/drag_ghost.h"

namespace {

using Json = nlohmann::json;
using test::json_call;

// The fixed start of each expected card URL; the ghost's own HTML follows it, percent-encoded.
const std::string kHead =
    "data:text/html;charset=utf-8,%3C!doctype%20html%3E%3Cmeta%20charset=utf-8%3E%3Cstyle%3Ehtml,body%7Bmargin:0;"
    "background:transparent;overflow:hidden%7D%3C/style%3E";

// Encoding works on UTF-8 bytes, not on characters, so é becomes %C3%A9. The percent sign is
// escaped too (100% gives 100%25), since a bare one could be read as the start of an escape.
TEST(GhostCard, EveryByteButTheKeptOnesIsPercentEncoded) {
  struct Case {
    std::string html, encoded;
  } const cases[] = {
      {"", ""},
      {"AZaz09-_.~:/;,=+()'!*", "AZaz09-_.~:/;,=+()'!*"},
      {"<div class=\"c\">a b#c</div>", "%3Cdiv%20class=%22c%22%3Ea%20b%23c%3C/div%3E"},
      {"100% & ?x", "100%25%20%26%20%3Fx"},
      {"보고서 é", "%EB%B3%B4%EA%B3%A0%EC%84%9C%20%C3%A9"},
      {"line\nbreak\t\\", "line%0Abreak%09%5C"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::ghost_card_url(c.html), kHead + c.encoded) << c.html;
}

// Fractions are cut toward zero, so -12.9 gives -12 and not -13. Values beyond 32 bits stop at the
// nearer end and NaN gives 0; a plain C++ cast of such doubles would be undefined.
TEST(GhostCard, PositionsAreTruncatedSaturatedIntegers) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min(), kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    double value;
    std::int32_t expected;
  } const cases[] = {{0, 0},          {12.9, 12},    {-12.9, -12},   {2147483647.5, kMax}, {1e300, kMax},
                     {-1e300, kMin}, {-2147483649.0, kMin},            {std::numeric_limits<double>::quiet_NaN(), 0},
                     {std::numeric_limits<double>::infinity(), kMax}};
  for (const auto& c : cases) EXPECT_EQ(shell::saturating_int32(c.value), c.expected) << c.value;
  // The ghost sits 14 right of the pointer and 18 below it, in whole pixels.
  EXPECT_EQ(shell::ghost_spot({100.6, 200.2}), (shell::GhostSpot{114, 218}));
  // The offset goes in before the clamp: clamping -1e12 first and then adding 18 would give kMin +
  // 18.
  EXPECT_EQ(shell::ghost_spot({1e12, -1e12}), (shell::GhostSpot{kMax, kMin}));
}

struct DragGhost : ::testing::Test {
  shell::AppState state;
  test::FakeWindowLayer layer;
  shell::Shell sh{state, layer, "http://localhost:47615/index.html", ""};

  test::Answer ghost(Json args) { return test::run_command(sh, json_call("drag_ghost", std::move(args))); }
  // Runs the main loop for a while, as the program's loop would run between events.
  static void pump(std::chrono::milliseconds time) {
    auto end = std::chrono::steady_clock::now() + time;
    // The iteration does not block, so the time limit holds even when no source is ready; the
    // short sleep keeps the wait from spinning.
    while (std::chrono::steady_clock::now() < end)
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Runs while state, layer and sh are still alive, so the follower can end before they are
  // destroyed.
  void TearDown() override {
    ghost({{"on", false}});
    pump(std::chrono::milliseconds(60));  // the follower sees the flag and ends
  }
  // at() throws if there is no ghost window, so call this only after a ghost was made.
  test::FakeWindowLayer::Window& window() { return layer.windows.at(shell::kGhostLabel); }
};

TEST_F(DragGhost, OnShowsTheCardAtThePointerInAWindowThatIgnoresThePointer) {
  layer.pointer = {fw::Point{300, 400}, {}};
  auto answer = ghost({{"on", true}});
  EXPECT_EQ(answer.body, "null");
  ASSERT_TRUE(layer.windows.count(shell::kGhostLabel));
  auto& w = window();
  EXPECT_TRUE(w.overlay) << "its own borderless, command-less window";
  EXPECT_TRUE(w.visible);
  EXPECT_TRUE(w.ignores_pointer);
  // The call named no w or h, so these are the default sizes.
  EXPECT_DOUBLE_EQ(w.desc.inner_size.width, 150);
  EXPECT_DOUBLE_EQ(w.desc.inner_size.height, 200);
  EXPECT_EQ(w.url, kHead);
  EXPECT_DOUBLE_EQ(w.position.x, 314);
  EXPECT_DOUBLE_EQ(w.position.y, 418);
  EXPECT_TRUE(state.windows.with([](auto& ws) { return ws.empty(); })) << "no window record: never a drop target";
}

TEST_F(DragGhost, TheFollowerMovesTheGhostOnlyWhenThePointerMoved) {
  layer.pointer = {fw::Point{10, 10}, {}};
  ghost({{"on", true}, {"html", "<b>a.pdf</b>"}, {"w", 134}, {"h", 99}});
  EXPECT_EQ(window().url, kHead + "%3Cb%3Ea.pdf%3C/b%3E");
  EXPECT_DOUBLE_EQ(window().desc.inner_size.width, 134);
  pump(std::chrono::milliseconds(60));
  // Taken after a first pause, so moves made while the ghost was being placed are not held against
  // the resting pointer.
  int resting = window().moves;
  pump(std::chrono::milliseconds(80));
  EXPECT_EQ(window().moves, resting) << "a resting pointer moves nothing";

  layer.pointer = {fw::Point{700.9, -20}, {}};
  pump(std::chrono::milliseconds(80));
  // 700.9 is cut to 700 and 14 is added; -20 + 18 gives -2, so a place left of or above the origin
  // is kept as it is.
  EXPECT_DOUBLE_EQ(window().position.x, 714);
  EXPECT_DOUBLE_EQ(window().position.y, -2);
  EXPECT_EQ(window().moves, resting + 1);

  // A pointer that cannot be had moves nothing that cycle.
  layer.pointer = {std::nullopt, "no pointer"};
  pump(std::chrono::milliseconds(50));
  EXPECT_EQ(window().moves, resting + 1);
}

TEST_F(DragGhost, ASecondDragReusesTheWindowAndOffHidesItAndStopsFollowing) {
  layer.pointer = {fw::Point{50, 50}, {}};
  ghost({{"on", true}, {"html", "one"}});
  // A null h counts as not given, so the height is the default 200 again.
  ghost({{"on", true}, {"html", "two"}, {"w", 200}, {"h", nullptr}});
  EXPECT_EQ(layer.windows.size(), 1u);
  EXPECT_EQ(window().url, kHead + "two");
  EXPECT_DOUBLE_EQ(window().desc.inner_size.width, 200);
  EXPECT_DOUBLE_EQ(window().desc.inner_size.height, 200);

  EXPECT_EQ(ghost({{"on", false}, {"html", nullptr}}).body, "null");
  EXPECT_FALSE(window().visible);
  pump(std::chrono::milliseconds(50));
  // Counted after a pause, so a cycle that was already due when the drag ended cannot spoil the
  // comparison.
  int moves = window().moves;
  layer.pointer = {fw::Point{900, 900}, {}};
  pump(std::chrono::milliseconds(60));
  EXPECT_EQ(window().moves, moves) << "the follower ended";
}

TEST_F(DragGhost, OffWithoutAGhostAndAGhostThatCannotBeMadeAnswerNull) {
  EXPECT_EQ(ghost({{"on", false}}).body, "null");
  EXPECT_TRUE(layer.windows.empty());

  // Makes create_overlay_window answer "no display". The shell writes that to stderr, while the
  // page still gets null.
  layer.failing_windows.insert(shell::kGhostLabel);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ghost({{"on", true}, {"html", "x"}}).body, "null");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ghost: no display\n");
  pump(std::chrono::milliseconds(40));
  EXPECT_TRUE(layer.windows.empty()) << "the follower finds no window and moves nothing";

  // A value of the wrong type is refused with a text that names the argument, unlike a null, which
  // is accepted.
  auto bad = ghost({{"on", true}, {"w", "wide"}});
  EXPECT_EQ(bad.body, "invalid args `w` for command `drag_ghost`");
}

}  // namespace
