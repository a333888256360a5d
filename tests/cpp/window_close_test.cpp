/*
 * Drives tab and window closing against a fake window layer. The tests open windows from file
 * paths, mark tabs dirty directly in the shared state, queue the answers to the questions, and
 * then compare the records with the dialogs, views and close requests the layer has kept. Windows
 * and tabs draw their labels from one counter, so the first window is w1 and its tabs start at t2,
 * and the tests name them outright. An answer has to be queued before the call that asks. The
 * neighbour choice and the question texts are also checked on their own, without opening a window.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_window_layer.h"
#include "shell/windows/close_questions.h"
#include "shell/windows/close_tab.h"
#include "shell/windows/window_events.h"
#include "shell/windows/windows.h"

namespace {

using Ids = std::vector<std::string>;

// Records close requests instead of closing, as a real window first asks the program.
struct ClosingLayer : test::FakeWindowLayer {
  // Labels in the order close was called. The override only records, so the fake window stays open
  // and a test can tell a request to close from actual destruction.
  Ids close_requests;
  void close(const std::string& label) override { close_requests.push_back(label); }
};

struct CloseTest : ::testing::Test {
  shell::AppState state;
  ClosingLayer layer;
  // Declared after state and layer because members are initialised in declaration order and this
  // one is built from both.
  shell::Shell sh{state, layer, "http://localhost:47615/index.html", ""};

  // Uses at, which throws for an unknown label, so a mistyped window fails the test instead of
  // silently gaining an empty record. The result is a copy and stays valid after the with call
  // ends.
  Ids order(const std::string& w) {
    return state.windows.with([&](auto& ws) { return ws.at(w).order; });
  }
  std::string active(const std::string& w) {
    return state.windows.with([&](auto& ws) { return ws.at(w).active_tab; });
  }
  bool confirmed(const std::string& w) {
    return state.windows.with([&](auto& ws) { return ws.at(w).close_confirmed; });
  }
  // Writes the record directly, without any page reporting an edit. The name matters as well as
  // the flag, since the questions quote it.
  void mark_dirty(const std::string& id, const std::string& name) {
    state.tabs.with([&](auto& tabs) {
      tabs.at(id).dirty = true;
      tabs.at(id).name = name;
    });
  }
  bool has_tab(const std::string& id) {
    return state.tabs.with([&](auto& tabs) { return tabs.count(id) != 0; });
  }
  const auto& asked() { return layer.scripted_dialogs.asked(); }
  void answer(bool confirm) { layer.scripted_dialogs.push({{"message", confirm}}); }
  // The result is true when the close is held back and false when the window may go.
  bool close_request(const std::string& w) { return shell::on_window_event(sh, w, shell::WindowEvent::CloseRequested); }
};

TEST(CloseNeighbour, ShownTabGivesWayToItsRightThenLeftNeighbour) {
  struct Case {
    Ids order;
    const char* active;
    const char* closing;
    // Empty when the shown tab need not change or when no neighbour is left to show.
    std::optional<std::string> shown_next;
  };
  // With t2, t3, t4 in the strip, closing the shown t3 gives t4. Closing the shown t4 finds
  // nothing on its right and falls back to t3. In the last row no tab is shown, so closing t3
  // counts as closing a hidden tab and gives nothing.
  const Case cases[] = {
      {{"t2", "t3", "t4"}, "t3", "t3", "t4"},
      {{"t2", "t3", "t4"}, "t4", "t4", "t3"},
      {{"t2", "t3", "t4"}, "t2", "t2", "t3"},
      {{"t2", "t3", "t4"}, "t3", "t2", std::nullopt},  // not shown: the shown tab stays
      {{"t2"}, "t2", "t2", std::nullopt},
      {{"t2", "t3"}, "", "t3", std::nullopt},
  };
  for (const auto& c : cases) {
    shell::WindowRecord w{c.order, c.active, false};
    EXPECT_EQ(shell::close_neighbour(w, c.closing), c.shown_next) << c.closing << " of active " << c.active;
  }
}

TEST_F(CloseTest, ClosingShownOrHiddenTabsKeepsTheRightTabShown) {
  struct Case {
    const char* closing;
    const char* select_first;
    Ids order_after;
    const char* shown_after;
  };
  const Case cases[] = {
      {"t3", "t3", {"t2", "t4"}, "t4"},
      {"t4", "t4", {"t2", "t3"}, "t3"},
      {"t2", "t3", {"t3", "t4"}, "t3"},
  };
  // Each case builds its own state and layer, which restarts the label counter, so the three files
  // are t2, t3 and t4 every time.
  for (const auto& c : cases) {
    shell::AppState s;
    ClosingLayer l;
    shell::Shell shl{s, l, "", ""};
    shell::open_window_with_files(shl, {"/a.pdf", "/b.pdf", "/c.pdf"});
    // Opening shows the first file's tab, so the case picks its shown tab here. The last row shows
    // t3 and then closes the hidden t2, which must leave t3 shown.
    shell::select_tab(shl, c.select_first, true);
    shell::close_tab(shl, c.closing, false);
    auto w = s.windows.with([](auto& ws) { return ws.at("w1"); });
    EXPECT_EQ(w.order, c.order_after) << c.closing;
    EXPECT_EQ(w.active_tab, c.shown_after) << c.closing;
    EXPECT_FALSE(l.has_webview(c.closing)) << c.closing;
    EXPECT_TRUE(l.views.at(c.shown_after).visible) << c.closing;
    EXPECT_EQ(s.tabs.with([&](auto& t) { return t.count(c.closing); }), 0u) << c.closing;
    // The last page call has to be the strip refresh sent after the removal; an earlier one would
    // still contain the closed id.
    auto [view, function, json] = l.page_calls.back();
    EXPECT_EQ(function, "__tarvoTabs");
    EXPECT_EQ(json.find(c.closing), std::string::npos) << "the strip no longer lists " << c.closing;
  }
}

TEST_F(CloseTest, ClosingTheOnlyTabOpensAnEmptyOneFirst) {
  shell::open_window_with_files(sh, {"/a.pdf"});
  shell::close_tab(sh, "t2", false);
  // The replacement takes the next number from the shared counter, t3, and does not reuse the
  // freed t2.
  EXPECT_EQ(order("w1"), (Ids{"t3"}));
  EXPECT_EQ(active("w1"), "t3");
  EXPECT_FALSE(has_tab("t2"));
  EXPECT_TRUE(layer.has_window("w1"));
  // Losing its last document must not turn into a request to close the window.
  EXPECT_TRUE(layer.close_requests.empty());
}

TEST_F(CloseTest, ADirtyTabIsShownAndAskedAboutCancelKeepsItConfirmCloses) {
  shell::open_window_with_files(sh, {"/a.pdf", "/report.pdf"});
  mark_dirty("t3", "report.pdf");
  answer(false);
  shell::close_tab(sh, "t3", false);
  // A fatal check, because the lines below index the first dialog.
  ASSERT_EQ(asked().size(), 1u);
  EXPECT_EQ(asked()[0]["headline"], "report.pdf: unsaved changes");
  EXPECT_EQ(asked()[0]["body"], "Closing the tab discards them.");
  EXPECT_EQ(asked()[0]["window"], "w1");
  // Opening left t2 shown, so finding t3 here proves that the question brought its tab forward,
  // and that cancelling did not switch back.
  EXPECT_EQ(active("w1"), "t3") << "the tab in question is shown";
  EXPECT_TRUE(has_tab("t3"));

  answer(true);
  shell::close_tab(sh, "t3", false);
  // The list of dialogs accumulates over the test, so the second question makes two.
  EXPECT_EQ(asked().size(), 2u);
  EXPECT_FALSE(has_tab("t3"));
  EXPECT_EQ(order("w1"), (Ids{"t2"}));
  EXPECT_EQ(active("w1"), "t2");
}

TEST_F(CloseTest, ForcedCloseDoesNotAskAndAnUnknownTabChangesNothing) {
  shell::open_window_with_files(sh, {"/a.pdf", "/b.pdf"});
  mark_dirty("t2", "a.pdf");
  shell::close_tab(sh, "t2", true);
  EXPECT_TRUE(asked().empty());
  EXPECT_EQ(order("w1"), (Ids{"t3"}));
  // Counted before the call so that a stray replacement view for the unknown id would show up as a
  // difference.
  auto views = layer.views.size();
  shell::close_tab(sh, "t99", false);
  EXPECT_EQ(layer.views.size(), views);
  EXPECT_EQ(order("w1"), (Ids{"t3"}));
}

TEST_F(CloseTest, ATabWhoseWindowIsGoneLosesItsRecordWithoutAReplacement) {
  shell::open_window_with_files(sh, {"/a.pdf"});
  // Drops the window record but leaves the tab's record and view, so the close finds a tab whose
  // window can no longer be looked up. Both must still go, and no empty tab may be opened in their
  // place.
  state.windows.with([](auto& ws) { ws.clear(); });
  shell::close_tab(sh, "t2", false);
  EXPECT_FALSE(has_tab("t2"));
  EXPECT_EQ(layer.views.size(), 0u);
}

TEST_F(CloseTest, CleanWindowsCloseAtOnceAndWindowsWithoutRecordAreNotHeld) {
  shell::open_window_with_files(sh, {"/a.pdf", "/b.pdf"});
  EXPECT_FALSE(close_request("w1"));
  // A label without a record has no tabs to ask about; holding it would leave a window that could
  // not be closed.
  EXPECT_FALSE(close_request("ghost"));
  EXPECT_TRUE(asked().empty());
}

TEST_F(CloseTest, ADirtyWindowAsksCancelKeepsItAndItAsksAgain) {
  shell::open_window_with_files(sh, {"/a.pdf", "/b.pdf"});
  mark_dirty("t2", "a.pdf");
  answer(false);
  // The event is held even though the answer was to cancel. What cancelling changes is that the
  // confirmed flag stays false and no close request follows.
  EXPECT_TRUE(close_request("w1"));
  ASSERT_EQ(asked().size(), 1u);
  EXPECT_EQ(asked()[0]["headline"], "This document has unsaved changes.");
  EXPECT_EQ(asked()[0]["body"], "a.pdf\n\nClosing the window discards them.");
  EXPECT_EQ(asked()[0]["confirm"], "Close");
  EXPECT_EQ(asked()[0]["cancel"], "Cancel");
  EXPECT_FALSE(confirmed("w1"));
  EXPECT_TRUE(layer.close_requests.empty());

  answer(true);
  EXPECT_TRUE(close_request("w1"));
  EXPECT_EQ(asked().size(), 2u);
  EXPECT_TRUE(confirmed("w1"));
  // Confirming sets the flag and then asks the layer to close the window. The fake only records
  // that request, so the test sends the resulting CloseRequested event itself below.
  EXPECT_EQ(layer.close_requests, (Ids{"w1"}));
  // The second request, made by the confirmation, goes through without asking.
  EXPECT_FALSE(close_request("w1"));
  EXPECT_EQ(asked().size(), 2u);
}

TEST_F(CloseTest, AnAnswerForAWindowThatHasGoneIsHarmless) {
  shell::open_window_with_files(sh, {"/a.pdf"});
  shell::on_window_event(sh, "w1", shell::WindowEvent::Destroyed);
  // The answer arrives after destruction has removed the record, and must not create a new one for
  // w1.
  shell::confirm_window_close(sh, "w1", true);
  EXPECT_TRUE(state.windows.with([](auto& ws) { return ws.empty(); }));
}

TEST_F(CloseTest, FocusSetsTheCurrentWindowAndDestructionClearsItWithTheRecords) {
  shell::open_window_with_files(sh, {"/a.pdf", "/b.pdf"});
  // The first window used w1, t2 and t3, so this one is w4; its empty tab takes t5.
  shell::open_window_with_files(sh, {});
  shell::on_window_event(sh, "w1", shell::WindowEvent::Focused);
  EXPECT_EQ(state.current_window.with([](auto& w) { return w; }), "w1");
  shell::on_window_event(sh, "w4", shell::WindowEvent::Destroyed);
  EXPECT_EQ(state.current_window.with([](auto& w) { return w; }), "w1") << "another window's end leaves it";
  shell::on_window_event(sh, "w1", shell::WindowEvent::Destroyed);
  // The current window is optional, and destroying the window it names leaves it without a value,
  // not with a stale label.
  EXPECT_FALSE(state.current_window.with([](auto& w) { return w; }));
  EXPECT_TRUE(state.windows.with([](auto& ws) { return ws.empty(); }));
  EXPECT_TRUE(state.tabs.with([](auto& t) { return t.empty(); }));
}

struct QuestionCase {
  const char* lang;
  // The window question lists every name; the tab question is given only the first.
  Ids names;
  const char* headline;
  const char* body;
  const char* confirm;
  const char* cancel;
};

TEST(CloseQuestions, WindowTextsInBothLanguagesAndBothCounts) {
  // The number of names selects the wording: one gives "This document", two give "2 documents". An
  // empty language falls back to English, and so does "KO", because the language code is matched
  // with its case.
  const QuestionCase cases[] = {
      {"", {"a.pdf"}, "This document has unsaved changes.", "a.pdf\n\nClosing the window discards them.", "Close", "Cancel"},
      {"en", {"a.pdf", "Tarvo"}, "2 documents have unsaved changes.", "a.pdf\nTarvo\n\nClosing the window discards them.",
       "Close", "Cancel"},
      {"ko", {"a.pdf"}, "저장하지 않은 변경 내용이 있습니다.", "a.pdf\n\n창을 닫으면 변경 내용을 잃습니다.", "닫기", "취소"},
      {"ko", {"a", "b", "c"}, "3개 문서에 저장하지 않은 변경 내용이 있습니다.", "a\nb\nc\n\n창을 닫으면 변경 내용을 잃습니다.", "닫기",
       "취소"},
      {"KO", {"a.pdf"}, "This document has unsaved changes.", "a.pdf\n\nClosing the window discards them.", "Close", "Cancel"},
  };
  for (const auto& c : cases) {
    shell::AppState state;
    state.lang.with([&](auto& l) { l = c.lang; });
    auto q = shell::window_close_question(state, "w1", c.names);
    EXPECT_EQ(q.headline, c.headline) << c.lang;
    EXPECT_EQ(q.body, c.body) << c.lang;
    EXPECT_EQ(q.confirm_label, c.confirm) << c.lang;
    EXPECT_EQ(q.cancel_label, c.cancel) << c.lang;
    EXPECT_EQ(q.parent_window, "w1");
  }
}

TEST(CloseQuestions, TabTextsInBothLanguages) {
  const QuestionCase cases[] = {
      {"en", {"report.pdf"}, "report.pdf: unsaved changes", "Closing the tab discards them.", "Close", "Cancel"},
      {"ko", {"보고서.hwp"}, "보고서.hwp: 저장하지 않은 변경 내용이 있습니다", "탭을 닫으면 변경 내용을 잃습니다.", "닫기", "취소"},
  };
  for (const auto& c : cases) {
    shell::AppState state;
    state.lang.with([&](auto& l) { l = c.lang; });
    auto q = shell::tab_close_question(state, "w1", c.names[0]);
    EXPECT_EQ(q.headline, c.headline);
    EXPECT_EQ(q.body, c.body);
    EXPECT_EQ(q.confirm_label, c.confirm);
    EXPECT_EQ(q.cancel_label, c.cancel);
  }
}

TEST_F(CloseTest, TwoDirtyTabsOneUnnamedAreListedInStripOrder) {
  shell::open_window_with_files(sh, {"/a.pdf", "/b.pdf", "/c.pdf"});
  // Marked in the reverse of strip order on purpose: the text must list t2 before t4. The unnamed
  // t4 appears as Tarvo, and the clean t3 is neither listed nor counted.
  mark_dirty("t4", "");
  mark_dirty("t2", "a.pdf");
  EXPECT_TRUE(close_request("w1"));
  EXPECT_EQ(asked()[0]["headline"], "2 documents have unsaved changes.");
  EXPECT_EQ(asked()[0]["body"], "a.pdf\nTarvo\n\nClosing the window discards them.");
}

}  // namespace
