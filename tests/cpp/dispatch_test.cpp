#include <gtest/gtest.h>

#include "fake_window_layer.h"
#include "shell/commands/args.h"
#include "shell/commands/dispatch.h"

namespace {

TEST(Dispatch, EveryCommandIsFoundByItsNameAndNearMissesAreNot) {
  ASSERT_EQ(shell::command_table().size(), 34u);
  int main_count = 0;
  for (const auto& c : shell::command_table()) {
    const auto* found = shell::find_command(c.name);
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_EQ(found->name, c.name);
    if (c.runs == shell::Runs::Main) ++main_count;
  }
  EXPECT_EQ(main_count, 20);
  for (const char* miss : {"tab_lists", "tab_lis", "Tab_list", "revea", "reveal_", "take_open_filess", "", "app_inf0",
                           "take_open_file", "mip_opened", "menu_se", "0123456789abcdef"})
    EXPECT_EQ(shell::find_command(miss), nullptr) << miss;
}

struct Answer {
  int status = 0;
  std::string body;
};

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

TEST(Dispatch, ArgumentErrorsNameTheCommandAndTheKey) {
  struct Case {
    const char* command;
    nlohmann::json args;
    const char* key;
  };
  const Case cases[] = {
      {"test_report", nlohmann::json::object(), "json"},
      {"test_report", {{"json", 5}}, "json"},
      {"test_report", {{"json", nullptr}}, "json"},
  };
  shell::AppState state;
  test::FakeWindowLayer layer;
  shell::Shell sh{state, layer, "", ""};
  for (const auto& c : cases) {
    Answer answer;
    EXPECT_TRUE(shell::dispatch_command(sh, json_call(c.command, c.args, answer)));
    EXPECT_EQ(answer.status, 500);
    EXPECT_NE(answer.body.find(c.command), std::string::npos) << answer.body;
    EXPECT_NE(answer.body.find(c.key), std::string::npos) << answer.body;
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

TEST(Args, BytesCommandsRefuseJsonBodies) {
  fw::IpcCall call;
  call.command = "stage_file";
  call.is_json = true;
  EXPECT_THROW(
      {
        try {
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
  call.args = {{"id", "t2"}, {"to", -1}, {"on", true}, {"tokens", {"a", 1}}, {"w", nullptr}, {"h", 2.5}};
  EXPECT_EQ(shell::arg_text(call, "id"), "t2");
  EXPECT_THROW(shell::arg_uint(call, "to"), shell::ArgError);
  EXPECT_EQ(shell::arg_int(call, "to"), -1);
  EXPECT_TRUE(shell::arg_bool(call, "on"));
  EXPECT_THROW(shell::arg_bool(call, "id"), shell::ArgError);
  EXPECT_THROW(shell::arg_text_list(call, "tokens"), shell::ArgError);
  EXPECT_FALSE(shell::arg_number_or_null(call, "w"));
  EXPECT_EQ(*shell::arg_number_or_null(call, "h"), 2.5);
  EXPECT_FALSE(shell::arg_text_or_null(call, "absent"));
}

}  // namespace
