/*
 * Checks the path of a command call: lookup by name, the choice between main thread and worker
 * pool, argument checks, and the answer or error text that comes back. Calls carry a responder
 * that writes into an Answer, where status 0 means unanswered. Worker answers arrive through the
 * default main context, so the tests turn it with wait_for_answer before they read the final
 * status. Snapshots of the state and the fake window layer, taken before and after, show that
 * refused calls change nothing. The argument readers are also tested on their own.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "fake_window_layer.h"
#include "framework/main_thread.h"
#include "shell/commands/args.h"
#include "shell/commands/dispatch.h"
#include "shell/windows/windows.h"

namespace {

TEST(Dispatch, EveryCommandIsFoundByItsNameAndNearMissesAreNot) {
  // The fixed counts make a change to the table show up here: 34 commands, 20 of them on the main
  // thread, which leaves the 14 listed in the test of worker commands.
  ASSERT_EQ(shell::command_table().size(), 34u);
  int main_count = 0;
  for (const auto& c : shell::command_table()) {
    const auto* found = shell::find_command(c.name);
    ASSERT_NE(found, nullptr) << c.name;
    // Comparing the name as well catches a lookup that lands on a neighbouring entry.
    EXPECT_EQ(found->name, c.name);
    if (c.runs == shell::Runs::Main) ++main_count;
  }
  EXPECT_EQ(main_count, 20);
  // Names with a letter missing, added or changed, in another case, or empty: a lookup by prefix
  // or length alone would take some of them for a command.
  for (const char* miss : {"tab_lists", "tab_lis", "Tab_list", "revea", "reveal_", "take_open_filess", "", "app_inf0",
                           "take_open_file", "mip_opened", "menu_se", "0123456789abcdef"})
    EXPECT_EQ(shell::find_command(miss), nullptr) << miss;
}

// Only the save, which writes its body to disk and nothing else, takes it in a file; every other
// raw body is read into memory (staged files and protected documents are used from there).
TEST(Dispatch, OnlySaveFileTakesItsBodyInAFile) {
  for (const auto& c : shell::command_table())
    EXPECT_EQ(shell::takes_body_in_file(c.name), c.name == "save_file") << c.name;
  EXPECT_FALSE(shell::takes_body_in_file("save_files"));
}

struct Answer {
  int status = 0;
  std::string body;
};

// The responder holds a reference to answer, so answer must outlive the call, also when a worker
// replies after dispatch has returned.
fw::IpcCall json_call(const std::string& command, nlohmann::json args, Answer& answer) {
  fw::IpcCall call;
  call.command = command;
  call.args = std::move(args);
  call.window_label = "w1";
  call.webview_label = "t2";
  call.responder = std::make_shared<fw::IpcResponder>([&answer](int status, std::string, fw::Bytes body) {
    answer.status = status;
    answer.body.assign(body.begin(), body.end());
  });
  return call;
}

TEST(Dispatch, FourteenCommandsRunOnTheWorkerPoolAndTheRestOnTheMainThread) {
  const std::set<std::string_view> async{"pick_files", "save_file", "install_update", "new_window", "tab_new",
                                         "tab_close",  "tab_move",  "tab_detach",     "tab_to_window", "drag_ghost",
                                         "mip_info",   "mip_signout", "mip_open",     "mip_save"};
  for (const auto& c : shell::command_table())
    EXPECT_EQ(c.runs == shell::Runs::Async, async.count(c.name) == 1) << c.name;
}

// Turns the default main context, where answers from worker threads are delivered, until the
// call is answered or a generous time has passed.
void wait_for_answer(const Answer& answer) {
  // FALSE keeps each turn from blocking, so the time limit is checked even when no event comes. If
  // time runs out the status is still 0 and the caller's own check fails. With an answer already
  // there, this returns at once.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (answer.status == 0 && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE);
}

TEST(Dispatch, MainCommandsAnswerBeforeDispatchReturnsAndAsyncOnesLater) {
  shell::AppState state;
  test::FakeWindowLayer layer;
  shell::Shell sh{state, layer, "", ""};
  // Holding the main context keeps worker threads from delivering their answers themselves.
  ASSERT_TRUE(g_main_context_acquire(nullptr));
  Answer main_answer, async_answer;
  ASSERT_TRUE(shell::dispatch_command(sh, json_call("test_report", {{"json", "{}"}}, main_answer)));
  EXPECT_EQ(main_answer.status, 200);
  EXPECT_EQ(main_answer.body, "null");
  ASSERT_TRUE(shell::dispatch_command(sh, json_call("tab_detach", nlohmann::json::object(), async_answer)));
  EXPECT_EQ(async_answer.status, 0);
  wait_for_answer(async_answer);
  g_main_context_release(nullptr);
  // The empty argument object makes the command fail, which is enough here: the answer only has to
  // come late and name the command.
  EXPECT_EQ(async_answer.status, 500);
  EXPECT_NE(async_answer.body.find("tab_detach"), std::string::npos) << async_answer.body;
}

// What a failed call must leave as it was.
struct Snapshot {
  std::string records;
  std::size_t staged, page_calls;
  std::string windows;
  bool operator==(const Snapshot&) const = default;
};

// Flattens the state into text, so one comparison covers both the fields and the tab order. A
// window w1 with active tab t2 and tabs t1, t2 becomes w1:t2[t1,t2,]. Windows and tabs are read
// together in one call; the staged files are read separately.
Snapshot snapshot(shell::AppState& state, const test::FakeWindowLayer& layer) {
  Snapshot snap;
  state.with_windows_and_tabs([&](auto& windows, auto& tabs) {
    for (const auto& [label, w] : windows) {
      snap.records += label + ":" + w.active_tab + "[";
      for (const auto& id : w.order) snap.records += id + ",";
      snap.records += "]";
    }
    for (const auto& [id, t] : tabs)
      snap.records += id + "{" + t.name + "|" + t.title + "|" + std::to_string(t.doc) + std::to_string(t.dirty) +
                      std::to_string(t.ready) + std::to_string(t.pending_files.size()) + "}";
  });
  snap.staged = state.staged.with([](auto& staged) { return staged.size(); });
  // Only the number of page calls is kept, which is enough to notice an extra one.
  snap.page_calls = layer.page_calls.size();
  for (const auto& [label, w] : layer.windows)
    snap.windows += label + w.title + std::to_string(w.maximized) + std::to_string(w.minimized) + ";";
  return snap;
}

TEST(Dispatch, AMissingOrMistypedArgumentRunsNoBodyAndChangesNothing) {
  struct Case {
    const char* command;
    nlohmann::json args;
    const char* key;
  };
  // Each case has one fault, a missing value, a wrong type or null, and names the key that must
  // appear in the error. In the doc_state cases the other arguments are valid, so the message can
  // only come from the named one. Values are not converted: 1 is no boolean, and -1, 1.5 and the
  // text 0 are no font id.
  const Case cases[] = {
      {"tab_select", nlohmann::json::object(), "id"},
      {"tab_select", {{"id", 3}}, "id"},
      {"tab_select", {{"id", nullptr}}, "id"},
      {"doc_state", {{"doc", true}, {"dirty", "yes"}, {"title", "x"}, {"name", "n"}}, "dirty"},
      {"doc_state", {{"doc", true}, {"dirty", false}, {"name", "n"}}, "title"},
      {"doc_state", {{"doc", 1}, {"dirty", false}, {"title", "x"}, {"name", "n"}}, "doc"},
      {"doc_state", {{"doc", true}, {"dirty", false}, {"title", "x"}, {"name", 5}}, "name"},
      {"read_open_file", nlohmann::json::object(), "token"},
      {"read_open_file", {{"token", 1}}, "token"},
      {"font_bytes", {{"id", "0"}}, "id"},
      {"font_bytes", {{"id", -1}}, "id"},
      {"font_bytes", {{"id", 1.5}}, "id"},
      {"menu_set", nlohmann::json::object(), "model"},
      {"menu_state", {{"items", nlohmann::json::object()}}, "items"},
      {"sync_scroll", {{"msg", nullptr}}, "msg"},
      {"win_control", {{"action", 1}}, "action"},
      {"reveal", nlohmann::json::object(), "path"},
      {"test_report", nlohmann::json::object(), "json"},
      {"test_report", {{"json", 5}}, "json"},
      {"test_report", {{"json", nullptr}}, "json"},
      {"pick_files", {{"images", "yes"}}, "images"},
  };
  shell::AppState state;
  test::FakeWindowLayer layer;
  shell::Shell sh{state, layer, "", ""};
  shell::open_window_with_files(sh, {"/docs/a.pdf", "/docs/b.pdf"});
  const auto before = snapshot(state, layer);
  for (const auto& c : cases) {
    Answer answer;
    EXPECT_TRUE(shell::dispatch_command(sh, json_call(c.command, c.args, answer)));
    // Of the commands listed, only pick_files runs on the worker pool; the others have answered by
    // now.
    wait_for_answer(answer);
    EXPECT_EQ(answer.status, 500) << c.command;
    EXPECT_NE(answer.body.find(c.command), std::string::npos) << answer.body;
    EXPECT_NE(answer.body.find(std::string("`") + c.key + "`"), std::string::npos) << answer.body;
    EXPECT_TRUE(snapshot(state, layer) == before) << c.command << " changed something";
  }
}

TEST(Dispatch, AJsonBodyWhereBytesAreExpectedFailsWithExpectedBytes) {
  shell::AppState state;
  test::FakeWindowLayer layer;
  shell::Shell sh{state, layer, "", ""};
  shell::open_window_with_files(sh, {});
  const auto before = snapshot(state, layer);
  for (const char* command : {"stage_file", "save_file"}) {
    Answer answer;
    EXPECT_TRUE(shell::dispatch_command(sh, json_call(command, {{"data", {1, 2, 3}}}, answer)));
    wait_for_answer(answer);
    EXPECT_EQ(answer.status, 500) << command;
    // The text is exact here, without the command name that argument errors carry.
    EXPECT_EQ(answer.body, "expected bytes") << command;
    EXPECT_TRUE(snapshot(state, layer) == before) << command << " changed something";
  }
}

TEST(Dispatch, WhatABodyThrowsBecomesTheFailureText) {
  struct Case {
    shell::CommandBody body;
    const char* text;
  };
  // CommandError and ClosedChannel pass their text on unchanged, while the runtime_error gets the
  // command name in front, giving tab_move: disk on fire. A body that answers by itself and
  // returns keeps its own answer.
  const Case cases[] = {
      {[](shell::Shell&, fw::IpcCall&) { throw shell::CommandError("no such tab"); }, "no such tab"},
      {[](shell::Shell&, fw::IpcCall&) { throw fw::ClosedChannel(); }, "receiving on a closed channel"},
      {[](shell::Shell&, fw::IpcCall&) { throw std::runtime_error("disk on fire"); }, "tab_move: disk on fire"},
      {[](shell::Shell&, fw::IpcCall& call) { call.responder->fail("own answer"); }, "own answer"},
  };
  shell::AppState state;
  test::FakeWindowLayer layer;
  shell::Shell sh{state, layer, "", ""};
  for (const auto& c : cases) {
    Answer answer;
    auto call = json_call("tab_move", nlohmann::json::object(), answer);
    // Calling run_body directly with a made-up command runs the body of the case instead of the
    // one in the table, and the answer is there when it returns, so no waiting is needed.
    shell::run_body(shell::Command{"tab_move", shell::Runs::Async, c.body}, sh, call);
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.body, c.text);
  }
}

TEST(Dispatch, UnknownNamesAreNotHandledAndLeaveTheCallUnanswered) {
  shell::AppState state;
  test::FakeWindowLayer layer;
  shell::Shell sh{state, layer, "", ""};
  Answer answer;
  EXPECT_FALSE(shell::dispatch_command(sh, json_call("tab_lists", nlohmann::json::object(), answer)));
  EXPECT_EQ(answer.status, 0);
}

TEST(Dispatch, NamesLongerThanEveryCommandAreUnknown) {
  shell::AppState state;
  test::FakeWindowLayer layer;
  shell::Shell sh{state, layer, "", ""};
  std::size_t longest = 0;
  // Taken from the table, so the first name below stays one character too long when commands are
  // added.
  for (const auto& c : shell::command_table()) longest = std::max(longest, c.name.size());
  // Just past the longest name, a command name with a tail, and names far past any table size.
  for (const std::string& name : {std::string(longest + 1, 'x'), std::string("take_open_files_and_more"),
                                  std::string(256, 'a'), std::string(65536, 'z')}) {
    EXPECT_EQ(shell::find_command(name), nullptr) << name.size();
    Answer answer;
    EXPECT_FALSE(shell::dispatch_command(sh, json_call(name, nlohmann::json::object(), answer))) << name.size();
    EXPECT_EQ(answer.status, 0);
  }
}

TEST(Args, BytesCommandsRefuseJsonBodies) {
  fw::IpcCall call;
  call.command = "stage_file";
  call.is_json = true;
  EXPECT_THROW(
      {
        try {
          // The inner catch checks the text and throws again, since EXPECT_THROW checks only the
          // type and needs to see the exception.
          shell::arg_body(call);
        } catch (const shell::CommandError& e) {
          EXPECT_STREQ(e.what(), "expected bytes");
          throw;
        }
      },
      shell::CommandError);
  call.is_json = false;
  call.body = {1, 2, 3};
  EXPECT_EQ(shell::arg_body(call).size(), 3u);
}

TEST(Args, TypesAreCheckedStrictly) {
  fw::IpcCall call;
  call.command = "tab_move";
  // tokens becomes a list of the text a and the number 1: one element that is not text must fail
  // the whole list. The value -1 is refused by arg_uint and accepted by arg_int.
  call.args = {{"id", "t2"}, {"to", -1}, {"on", true}, {"tokens", {"a", 1}}, {"w", nullptr}, {"h", 2.5}};
  EXPECT_EQ(shell::arg_text(call, "id"), "t2");
  EXPECT_THROW(shell::arg_uint(call, "to"), shell::ArgError);
  EXPECT_EQ(shell::arg_int(call, "to"), -1);
  EXPECT_TRUE(shell::arg_bool(call, "on"));
  EXPECT_THROW(shell::arg_bool(call, "id"), shell::ArgError);
  EXPECT_THROW(shell::arg_text_list(call, "tokens"), shell::ArgError);
  // With the readers that allow null, a null value and, as the last check shows, a missing key
  // give an empty result instead of an error.
  EXPECT_FALSE(shell::arg_number_or_null(call, "w"));
  EXPECT_EQ(*shell::arg_number_or_null(call, "h"), 2.5);
  EXPECT_FALSE(shell::arg_text_or_null(call, "absent"));
}

}  // namespace
