/*
 * Checks where the files of a second start of the program end up. start runs the normal set-up and
 * launch hands over the arguments of another start, both with the temporary folder as working
 * directory; the tests then read the window and tab records. Files that arrive before set-up wait
 * in a queue; later ones go to the shown tab if it is free, to new tabs beside it, or to a new
 * window when none is left. Windows and tabs share one running number, so the expected ids follow
 * from the order of opening.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_window_layer.h"
#include "shell/launch/second_launch.h"
#include "shell/setup.h"
#include "shell/windows/windows.h"
#include "temp_folder.h"

namespace {

using Ids = std::vector<std::string>;

// sh is built from state and layer, so it must stay declared after them.
struct SecondLaunchTest : ::testing::Test {
  TempFolder dir;
  shell::AppState state;
  test::FakeWindowLayer layer;
  shell::Shell sh{state, layer, "http://localhost:47615/index.html", ""};

  std::string cwd() const { return dir.path().string(); }
  std::string at(const std::string& name) const { return cwd() + "/" + name; }

  void start(const std::vector<std::string>& args = {}) { shell::on_setup(sh, args, cwd()); }
  void launch(const std::vector<std::string>& args) { shell::open_second_launch_files(sh, args, cwd()); }

  Ids order(const std::string& w) {
    return state.windows.with([&](auto& ws) { return ws.at(w).order; });
  }
  std::string active(const std::string& w) {
    return state.windows.with([&](auto& ws) { return ws.at(w).active_tab; });
  }
  // A copy of the record as it is now; it does not follow later changes.
  shell::TabRecord tab(const std::string& id) {
    return state.tabs.with([&](auto& tabs) { return tabs.at(id); });
  }
  std::vector<std::string> pending_paths(const std::string& id) {
    std::vector<std::string> paths;
    // std::get throws if a waiting file is held in memory, so this helper is only for tabs whose
    // files are all on disk.
    for (const auto& f : tab(id).pending_files) paths.push_back(std::get<shell::OnDisk>(f).path);
    return paths;
  }
  // Sets by hand what the page's first request for its files would set, so no page is needed.
  void set_ready(const std::string& id) {
    state.tabs.with([&](auto& tabs) { tabs.at(id).ready = true; });
  }
  std::size_t calls_to(const std::string& view, const std::string& function) {
    std::size_t n = 0;
    for (const auto& [v, f, json] : layer.page_calls)
      if (v == view && f == function) ++n;
    return n;
  }
};

TEST_F(SecondLaunchTest, FilesBeforeStartUpOpenAfterTheCommandLineFiles) {
  dir.write("a.pdf", "");
  dir.write("b.png", "");
  dir.write("c.hwp", "");
  // The arguments include a file that does not exist. It gets no tab, so the ids below run on
  // without a gap.
  launch({"b.png", "missing.pdf", "c.hwp"});
  EXPECT_TRUE(layer.windows.empty()) << "nothing opens before start-up";
  start({"a.pdf"});
  EXPECT_EQ(order("w1"), (Ids{"t2", "t3", "t4"}));
  EXPECT_EQ(pending_paths("t2"), (std::vector<std::string>{at("a.pdf")}));
  EXPECT_EQ(pending_paths("t3"), (std::vector<std::string>{at("b.png")}));
  EXPECT_EQ(pending_paths("t4"), (std::vector<std::string>{at("c.hwp")}));
  // The queue must be empty afterwards, or the same files could be opened again, and started makes
  // later launches open at once.
  EXPECT_TRUE(state.launch.with([](auto& q) { return q.pending_open.empty() && q.started; }));
}

TEST_F(SecondLaunchTest, ShownEmptyReadyTabTakesTheFirstFileAndIsToldTheSecondGetsANewTab) {
  dir.write("a.pdf", "");
  dir.write("b.pdf", "");
  start();
  set_ready("t2");
  launch({"a.pdf", "b.pdf"});
  EXPECT_EQ(order("w1"), (Ids{"t2", "t3"}));
  // In a window that already exists, the last file opened is the one shown.
  EXPECT_EQ(active("w1"), "t3");
  EXPECT_EQ(pending_paths("t2"), (std::vector<std::string>{at("a.pdf")}));
  EXPECT_EQ(tab("t2").name, "a.pdf");
  EXPECT_TRUE(tab("t2").doc);
  EXPECT_EQ(calls_to("t2", "__tarvoOpen"), 1u);
  auto open_call = std::find_if(layer.page_calls.begin(), layer.page_calls.end(),
                                [](const auto& c) { return std::get<1>(c) == "__tarvoOpen"; });
  EXPECT_EQ(std::get<2>(*open_call), "") << "called without an argument";
  EXPECT_EQ(pending_paths("t3"), (std::vector<std::string>{at("b.pdf")}));
  // The page of the new tab has not asked for its files yet and will find b.pdf waiting when it
  // does, so it needs no call.
  EXPECT_EQ(calls_to("t3", "__tarvoOpen"), 0u);
}

TEST_F(SecondLaunchTest, ATabWhosePageHasNotAskedYetIsNotToldIt_TakesTheFileOnItsFirstRequest) {
  dir.write("a.pdf", "");
  start();
  launch({"a.pdf"});
  EXPECT_EQ(order("w1"), (Ids{"t2"}));
  EXPECT_EQ(pending_paths("t2"), (std::vector<std::string>{at("a.pdf")}));
  EXPECT_EQ(calls_to("t2", "__tarvoOpen"), 0u);
}

TEST_F(SecondLaunchTest, ShownTabIsReusedOnlyWhenEmptyCleanAndNotWaiting) {
  struct Case {
    const char* what;
    void (*prepare)(shell::TabRecord&);
  };
  // Each row breaks just one of the conditions for reuse, so a failure names the condition that is
  // no longer checked.
  const Case cases[] = {
      {"holds a document", [](shell::TabRecord& t) { t.doc = true; }},
      {"has unsaved changes", [](shell::TabRecord& t) { t.dirty = true; }},
      {"waits for a file", [](shell::TabRecord& t) { t.pending_files.push_back(shell::OnDisk{"/x.pdf"}); }},
  };
  dir.write("a.pdf", "");
  for (const auto& c : cases) {
    // Each row gets its own state and layer, so the ids start again at w1 and t2 and nothing
    // carries over from the row before.
    shell::AppState fresh_state;
    test::FakeWindowLayer fresh_layer;
    shell::Shell s{fresh_state, fresh_layer, "", ""};
    shell::on_setup(s, {}, cwd());
    fresh_state.tabs.with([&](auto& tabs) { c.prepare(tabs.at("t2")); });
    shell::open_second_launch_files(s, {"a.pdf"}, cwd());
    auto ids = fresh_state.windows.with([](auto& ws) { return ws.at("w1").order; });
    EXPECT_EQ(ids, (Ids{"t2", "t3"})) << c.what;
    auto shown = fresh_state.windows.with([](auto& ws) { return ws.at("w1").active_tab; });
    EXPECT_EQ(shown, "t3") << c.what;
  }
}

TEST_F(SecondLaunchTest, NewTabGoesRightAfterTheShownOne) {
  dir.write("a.pdf", "");
  dir.write("b.pdf", "");
  dir.write("c.pdf", "");
  start({"a.pdf", "b.pdf"});  // [t2, t3], t2 shown
  launch({"c.pdf"});
  // The new tab t4 goes between the shown t2 and its neighbour t3, not to the end of the strip.
  EXPECT_EQ(order("w1"), (Ids{"t2", "t4", "t3"}));
  EXPECT_EQ(active("w1"), "t4");
}

TEST_F(SecondLaunchTest, FilesGoToTheCurrentWindowOrElseTheFirstOne) {
  dir.write("a.pdf", "");
  dir.write("b.pdf", "");
  start({"a.pdf"});                 // w1
  shell::open_window_with_files(sh, {at("a.pdf")});  // w3 with t4
  // Set directly, so the test does not depend on how opening a window changes the current one.
  state.current_window.with([](auto& w) { w = "w3"; });
  launch({"b.pdf"});
  EXPECT_EQ(order("w3").size(), 2u);
  EXPECT_EQ(order("w1").size(), 1u);
  // A current window that has gone is passed over.
  state.current_window.with([](auto& w) { w = "w9"; });
  launch({"b.pdf"});
  // The tab in w1 already has a.pdf, so it is not reused and the window grows from one tab to two.
  EXPECT_EQ(order("w1").size(), 2u);
}

TEST_F(SecondLaunchTest, WithoutWindowsTheFilesOpenInANewWindow) {
  dir.write("a.pdf", "");
  dir.write("b.pdf", "");
  start();
  // The records and the fake windows are both cleared, as either one left behind would still
  // describe a window. The running number goes on after w1 and t2, hence w3, t4 and t5 below.
  state.windows.with([](auto& ws) { ws.clear(); });
  layer.windows.clear();
  launch({"a.pdf", "b.pdf"});
  ASSERT_TRUE(layer.has_window("w3"));
  EXPECT_EQ(order("w3"), (Ids{"t4", "t5"}));
  // A new window shows its first file, unlike files added to an existing window, where the last
  // one is shown.
  EXPECT_EQ(active("w3"), "t4");
}

TEST_F(SecondLaunchTest, WithoutFilesTheCurrentWindowComesToTheFrontOrAnEmptyOneOpens) {
  start();
  layer.minimize("w1");
  // Neither the option nor the text file counts as a file to open, so this acts like a start
  // without arguments.
  launch({"-v", "notes.txt"});
  EXPECT_FALSE(layer.windows["w1"].minimized);
  EXPECT_EQ(state.windows.with([](auto& ws) { return ws.size(); }), 1u);

  state.windows.with([](auto& ws) { ws.clear(); });
  layer.windows.clear();
  launch({});
  EXPECT_TRUE(layer.has_window("w3"));
  EXPECT_EQ(order("w3"), (Ids{"t4"}));
}

TEST_F(SecondLaunchTest, RelativeArgumentsAreTakenFromTheSecondStartsFolder) {
  TempFolder other;
  other.write("a.pdf", "");
  start();
  // a.pdf exists only in the other folder. Resolved against the first start's folder it would be
  // missing and nothing would be waiting.
  shell::open_second_launch_files(sh, {"a.pdf"}, other.path().string());
  EXPECT_EQ(pending_paths("t2"), (std::vector<std::string>{other.path().string() + "/a.pdf"}));
}

}  // namespace
