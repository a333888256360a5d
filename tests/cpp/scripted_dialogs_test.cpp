/*
 * Drives the dialog service that answers from a script instead of asking a person. The ask_
 * helpers turn its callbacks into return values, so a test can compare a row of answers with the
 * script. Answers come from push, from one file holding the whole queue, or from a folder read one
 * file at a time, and each is used up by the request it meets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "framework/scripted_dialogs.h"
#include "temp_folder.h"

namespace {

using Paths = std::optional<std::vector<std::string>>;

Paths ask_open(fw::DialogService& dialogs, fw::OpenRequest request = {}) {
  // The starting value tells a dialog that never answered from one that was cancelled, which gives
  // nullopt. The callback writes to this local variable, so it has to run before open_files
  // returns.
  Paths answer = std::vector<std::string>{"unanswered"};
  dialogs.open_files(request, [&](Paths paths) { answer = std::move(paths); });
  return answer;
}

std::optional<std::string> ask_save(fw::DialogService& dialogs, fw::SaveRequest request = {}) {
  std::optional<std::string> answer = "unanswered";
  dialogs.save_file(request, [&](std::optional<std::string> path) { answer = std::move(path); });
  return answer;
}

bool ask_message(fw::DialogService& dialogs) {
  // Starts as true so that a cancelled message, which gives false, proves that the callback ran.
  bool answer = true;
  dialogs.message({}, [&](bool confirmed) { answer = confirmed; });
  return answer;
}

TEST(ScriptedDialogs, AnswersInTurnAndCancelsWhatTheScriptDoesNotAnswer) {
  fw::ScriptedDialogService dialogs;
  dialogs.push({{"open", {"/a.pdf", "/b.png"}}});
  dialogs.push({{"open", nullptr}});
  dialogs.push({{"save", "/out.pdf"}});
  dialogs.push({{"open", {"/x"}}});  // an answer for another kind of dialog cancels this one
  dialogs.push({{"message", true}});
  dialogs.push({{"message", false}});

  EXPECT_EQ(ask_open(dialogs), (Paths{{"/a.pdf", "/b.png"}}));
  EXPECT_EQ(ask_open(dialogs), std::nullopt);
  EXPECT_EQ(ask_save(dialogs), "/out.pdf");
  EXPECT_EQ(ask_save(dialogs), std::nullopt);
  // The open answer that did not fit was used up by the save request before, so the queue has
  // moved on to the first message answer.
  EXPECT_TRUE(ask_message(dialogs));
  EXPECT_FALSE(ask_message(dialogs));
  EXPECT_EQ(ask_open(dialogs), std::nullopt);  // the queue is empty
  EXPECT_FALSE(ask_message(dialogs));
}

TEST(ScriptedDialogs, RecordsWhatWasAsked) {
  fw::ScriptedDialogService dialogs;
  ask_open(dialogs, {"w1", true, {{"Photos", {"jpg", "PNG"}}}});
  ask_save(dialogs, {"w4", "a.pdf", "/docs"});
  ASSERT_EQ(dialogs.asked().size(), 2u);
  // Compared as text to hold the order of the keys; "PNG" also shows that extensions are recorded
  // in the case they were given.
  EXPECT_EQ(dialogs.asked()[0].dump(),
            R"({"kind":"open","window":"w1","multiple":true,"filters":[{"name":"Photos","extensions":["jpg","PNG"]}]})");
  EXPECT_EQ(dialogs.asked()[1].dump(), R"({"kind":"save","window":"w4","name":"a.pdf","folder":"/docs"})");
}

TEST(ScriptedDialogs, AFileHoldsTheWholeQueue) {
  TempFolder folder;
  std::string script = folder.write("answers.json", R"([{"save": "/one.pdf"}, {"message": true}])");
  fw::ScriptedDialogService dialogs(script);
  EXPECT_EQ(ask_save(dialogs), "/one.pdf");
  EXPECT_TRUE(ask_message(dialogs));
  EXPECT_EQ(ask_save(dialogs), std::nullopt);
}

TEST(ScriptedDialogs, AFolderIsReadAnswerByAnswerInNameOrderAndLogsEachRequest) {
  TempFolder folder;
  // The folder is still empty here. Answers written later are found because the service looks
  // again at each request.
  fw::ScriptedDialogService dialogs(folder.path().string());
  // Written before 01.json but used after it: the name decides, not the time of writing.
  folder.write("02.json", R"({"save": "/second.pdf"})");
  folder.write("01.json", R"({"save": "/first.pdf"})");
  folder.write("notes.txt", R"({"save": "/never.pdf"})");
  EXPECT_EQ(ask_save(dialogs), "/first.pdf");
  folder.write("03.json", "not json");  // added while running; unreadable answers cancel
  EXPECT_EQ(ask_save(dialogs), "/second.pdf");
  EXPECT_EQ(ask_save(dialogs), std::nullopt);
  EXPECT_EQ(ask_save(dialogs), std::nullopt);

  auto log = TempFolder::read(folder.file("asked.log"));
  // Four requests give four lines: two answered, one cancelled by the unreadable 03.json and one
  // because no answer was left.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);
  EXPECT_NE(log.find(R"({"kind":"save")"), std::string::npos);
  auto left = folder.entries();
  std::sort(left.begin(), left.end());
  // Used answer files are removed, the unreadable one included; otherwise 03.json would meet each
  // later request again. A file without the .json ending is neither used nor removed.
  EXPECT_EQ(left, (std::vector<std::string>{"asked.log", "notes.txt"}));
}

TEST(ScriptedDialogs, PrintGoesToTheGivenFileOrIsCancelled) {
  std::vector<std::string> printed;
  // Stands in for the printer. Whatever text it hands to done must reach the caller of print as
  // the error.
  fw::ScriptedDialogService dialogs({}, [&](const fw::PrintRequest& request, const std::string& pdf, auto done) {
    printed.push_back(request.webview + " -> " + pdf);
    done("printer on fire");
  });
  dialogs.push({{"print", "/tmp/page.pdf"}});
  dialogs.push({{"print", nullptr}});
  std::vector<std::string> errors;
  dialogs.print({"t2", "w1"}, [&](std::string error) { errors.push_back(error); });
  dialogs.print({"t3", "w1"}, [&](std::string error) { errors.push_back(error); });
  EXPECT_EQ(printed, std::vector<std::string>{"t2 -> /tmp/page.pdf"});
  // The cancelled print never reaches the printer, yet its callback still runs, with an empty
  // text, as cancelling is not a failure.
  EXPECT_EQ(errors, (std::vector<std::string>{"printer on fire", ""}));
}

}  // namespace
