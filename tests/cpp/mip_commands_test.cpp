// The eight protection commands as the page calls them, against the fake helper.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include "command_calls.h"
#include "fake_window_layer.h"
#include "mip/helper_process.h"
#include "mip/paths.h"
#include "mip_fixture.h"
#include "shell/setup.h"
#include "shell/windows/windows.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Drives the mip_* commands through the shell's dispatcher, with a fake window layer and a helper
// program that the tenant string scripts. A test builds a shell, sends calls with run() or open(),
// then compares the reply with the files under the temp root, the helper's logs or the window
// state. The token from an open reply ties the steps together: it names the working folder, and
// mip_data, mip_save and mip_close take it. A shell must be in place before open(), temp_root() or
// working_folders() is called, as they all go through `sh`.
const std::string kPlain = "%PDF-1.7\nplain document bytes\n%%EOF\n";

// `sh` is declared last and so is destroyed first, while the state, the window layer and the
// client's folder still exist.
struct MipCommands : ::testing::Test {
  shell::AppState state;
  test::FakeWindowLayer layer;
  test::MipClient client;
  std::unique_ptr<shell::Shell> sh;

  // The tenant is the fake helper's script, so "open=no-rights" makes it refuse an open. An empty
  // tenant adds no variable, but it does not clear one that an earlier call put into client.env.
  void start(const std::string& tenant = "") {
    sh.reset(new shell::Shell{state, layer, "", "", client.make(tenant)});
  }
  test::Answer run(fw::IpcCall call) { return test::run_command(*sh, std::move(call)); }
  // Sends the bytes as the body and the name as a header. Status 200 is expected even when the
  // helper refuses, because a refusal is an ordinary reply with "ok" false; callers must look at
  // "ok" themselves.
  Json open(const std::string& name = "contract.pdf.ppdf", const std::string& bytes = test::fake_protected(kPlain)) {
    auto answer = run(test::bytes_call("mip_open", bytes, {{"x-filename", name}}));
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json();
  }
  std::string temp_root() const { return mip::mip_temp_root(*sh->mip); }
  // A missing temp root counts as no folders; directory_iterator would throw on it.
  std::vector<std::string> working_folders() const {
    std::vector<std::string> names;
    if (fs::exists(temp_root()))
      for (const auto& e : fs::directory_iterator(temp_root())) names.push_back(e.path().filename().string());
    return names;
  }
  // The order of the names is unspecified, so comparing the result with a list works only for a
  // folder of one file.
  std::vector<std::string> files_in(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
  }
};

// lstat reports on a link itself, not on its target. The mask drops the file type, so 0100600
// becomes 0600. The zeroed struct makes a path that cannot be read give 0, which matches none of
// the expected modes.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 0777;
}

TEST_F(MipCommands, InfoTellsWhatIsThereWithoutEverStartingAHelper) {
  // A helper at the default place does not count while the variable is unset.
  fs::create_directories(client.folder.file("res/mip"));
  client.folder.write("res/mip/TarvoMip.exe", "");
  client.resource_dir = client.folder.file("res");
  // The environment is still empty here, so this is the state of a machine where nothing was set
  // up.
  sh.reset(new shell::Shell{state, layer, "", "", client.make_with_env()});
  EXPECT_EQ(run(test::json_call("mip_info", nullptr)).json(),
            Json({{"platform", false}, {"helper", false}, {"configured", false}, {"clientId", ""}, {"tenant", ""}}));

  // The variable is set but names no file: "platform" turns true while "helper" stays false. The
  // client id alone is enough for "configured"; the tenant may stay empty.
  client.env["TARVO_MIP_HELPER"] = client.folder.file("missing");
  client.env["TARVO_MIP_CLIENT_ID"] = "id";
  sh.reset(new shell::Shell{state, layer, "", "", client.make_with_env()});
  EXPECT_EQ(run(test::json_call("mip_info", nullptr)).json(),
            Json({{"platform", true}, {"helper", false}, {"configured", true}, {"clientId", "id"}, {"tenant", ""}}));

  start("rights=EDIT");
  Json info = run(test::json_call("mip_info", nullptr)).json();
  EXPECT_EQ(info["helper"], true);
  EXPECT_EQ(info["configured"], true);
  EXPECT_EQ(info["tenant"], "rights=EDIT");
  EXPECT_FALSE(info.contains("user")) << "no helper runs yet";
  // The app folder is the same for all three shells, so a missing log shows that none of the info
  // calls launched a helper.
  EXPECT_FALSE(fs::exists(client.app_dir() + "/mip/starts.log"));

  open();
  EXPECT_EQ(run(test::json_call("mip_info", nullptr)).json()["user"], "user@example.com");
}

TEST_F(MipCommands, InfoGivesANullUserWhenTheRunningHelperHasNone) {
  start("user=none");
  open();
  Json info = run(test::json_call("mip_info", nullptr)).json();
  // The key is checked first because operator[] on a missing key inserts a null, and is_null()
  // would then pass for a reply without "user".
  ASSERT_TRUE(info.contains("user"));
  EXPECT_TRUE(info["user"].is_null());
}

TEST_F(MipCommands, OpenStagesPrivatelyHandsTheBytesOutOnceAndCloseForgetsTheFolder) {
  start("rights=EDIT+PRINT");
  // The header carries the name percent-encoded; the staged file below must have the decoded one.
  Json reply = open("%EB%B3%B4%EA%B3%A0%EC%84%9C.pdf.ppdf");  // 보고서.pdf.ppdf
  EXPECT_EQ(reply["ok"], true);
  EXPECT_EQ(reply["rights"], Json({"EDIT", "PRINT"}));
  EXPECT_EQ(reply["label"], "Confidential");
  // The page gets a token in place of the path of the decrypted copy, and the request id is
  // dropped too. A refusal, by contrast, keeps its id.
  EXPECT_FALSE(reply.contains("temp"));
  EXPECT_FALSE(reply.contains("id"));
  std::string token = reply["token"];
  EXPECT_TRUE(token.ends_with(std::to_string(::getpid())));

  std::string folder = temp_root() + "/" + token;
  EXPECT_EQ(mode_of(temp_root()), 0700u);
  EXPECT_EQ(mode_of(folder), 0700u);
  // The one file left is the protected original. It has to stay until the close, because a later
  // save names it to the helper as the model for the new protection.
  EXPECT_EQ(files_in(folder), std::vector<std::string>{"보고서.pdf.ppdf"}) << "the decrypted copy is gone at once";
  EXPECT_EQ(mode_of(folder + "/보고서.pdf.ppdf"), 0600u);
  // The log is compared as text, so this also fixes the form of the line: compact, with sorted
  // keys. The id is 1 because this is the client's first request.
  EXPECT_EQ(client.helper_lines("requests.log").at(0),
            Json({{"cmd", "open"}, {"id", 1}, {"path", folder + "/보고서.pdf.ppdf"}}).dump());

  auto data = run(test::json_call("mip_data", {{"token", token}}));
  EXPECT_EQ(data.content_type, "application/octet-stream");
  EXPECT_EQ(data.body, kPlain);
  // The first mip_data took the plain bytes away, so a second call with the same token fails
  // although the folder is still there.
  auto again = run(test::json_call("mip_data", {{"token", token}}));
  EXPECT_EQ(again.status, 500);
  EXPECT_EQ(again.body, "no such document");

  EXPECT_EQ(run(test::json_call("mip_close", {{"token", token}})).body, "null");
  EXPECT_FALSE(fs::exists(folder));
  // A token that was never given out is closed without an error, so the page need not know whether
  // a document is still open.
  EXPECT_EQ(run(test::json_call("mip_close", {{"token", "12345"}})).body, "null");
}

TEST_F(MipCommands, OpenWithoutANameStagesDocumentPdf) {
  start();
  // No x-filename header is sent, so the staged file falls back to a fixed name.
  auto answer = run(test::bytes_call("mip_open", test::fake_protected(kPlain), {}));
  std::string token = answer.json()["token"];
  EXPECT_TRUE(fs::exists(temp_root() + "/" + token + "/document.pdf"));
}

TEST_F(MipCommands, OpenRefusesNamedArguments) {
  start();
  auto answer = run(test::json_call("mip_open", {{"x-filename", "a.pdf"}}));
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.body, "expected bytes");
}

TEST_F(MipCommands, TheHelpersRefusalReachesThePageAsItCameAndLeavesNoFolder) {
  start("open=no-rights");
  // The helper's reply comes through whole, down to the id of its request.
  EXPECT_EQ(open(), Json({{"ok", false}, {"code", "no-rights"}, {"error", "You may not open this document."}, {"id", 1}}));
  EXPECT_TRUE(working_folders().empty());
}

TEST_F(MipCommands, ADecryptedCopyIsReadOnlyFromARegularFileInsideTheWorkingFolder) {
  struct Case {
    std::string open;
    bool readable;
  };
  // Each name tells the fake helper where to claim its decrypted copy lies. Only "nested", a place
  // deeper inside the working folder, may be read; the others must fail before any bytes reach the
  // page.
  const std::vector<Case> cases = {
      {"no-temp", false}, {"outside", false}, {"link", false}, {"relative", false}, {"dotdot", false}, {"nested", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.open);
    // A new client for each case gives it an empty app folder, so files that one case leaves
    // outside are not counted in the next.
    test::MipClient fresh;
    sh.reset(new shell::Shell{state, layer, "", "", fresh.make("open=" + c.open)});
    Json reply = open();
    if (c.readable) {
      EXPECT_EQ(reply["ok"], true);
      EXPECT_EQ(run(test::json_call("mip_data", {{"token", reply["token"]}})).body, kPlain);
      continue;
    }
    EXPECT_EQ(reply, mip::mip_failure_reply("The decrypted copy could not be read."));
    EXPECT_TRUE(working_folders().empty());
    // What lies outside the working folder is not ours to delete.
    int outside = 0;
    for (const auto& e : fs::directory_iterator(fresh.app_dir() + "/mip")) {
      auto name = e.path().filename().string();
      if (name.starts_with("decrypted-") || name.starts_with("linked-")) {
        // Reading the contents back shows that the file was neither deleted nor emptied during the
        // clean-up.
        EXPECT_EQ(TempFolder::read(e.path()), kPlain);
        ++outside;
      }
    }
    // The two comparisons together form the condition: one file is expected for "outside" and for
    // "link", none for the other refused cases.
    EXPECT_EQ(outside, c.open == "outside" || c.open == "link" ? 1 : 0);
  }
}

// All six opens use the same file name and differ only in the last digit of their bytes, so a
// shared folder or a mixed-up token would show as fewer than six different texts.
TEST_F(MipCommands, OpensInQuickSuccessionGetTheirOwnTokensFoldersAndBytes) {
  start();
  fw::mark_main_thread();
  std::vector<std::shared_ptr<test::Answer>> answers;
  for (int i = 0; i < 6; ++i) {
    fw::IpcCall call = test::bytes_call("mip_open", test::fake_protected(kPlain + std::to_string(i)), {{"x-filename", "a.pdf"}});
    // The answer is shared with the responder, which may fill it after this loop has moved on.
    // Status 0 means not answered yet.
    answers.push_back(std::make_shared<test::Answer>());
    call.responder = test::responder_into(answers.back());
    ASSERT_TRUE(shell::dispatch_command(*sh, std::move(call)));
  }
  auto all_answered = [&] {
    for (const auto& a : answers)
      if (a->status == 0) return false;
    return true;
  };
  // The calls were dispatched without waiting, so the test must turn the main loop itself. FALSE
  // keeps an iteration from blocking, which lets the loop notice the deadline.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!all_answered() && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE);
  std::set<std::string> plains;
  for (const auto& a : answers) plains.insert(run(test::json_call("mip_data", {{"token", a->json()["token"]}})).body);
  EXPECT_EQ(plains.size(), 6u);
  EXPECT_EQ(working_folders().size(), 6u);
}

TEST_F(MipCommands, SaveProtectsThePlainCopyLikeTheOriginalAndReplacesTheChosenFile) {
  start();
  std::string token = open()["token"];
  std::string target = client.folder.write("saved.pdf", "old contents");
  // The dialog's answer is queued before the call, since the save asks for it while it runs.
  layer.scripted_dialogs.push({{"save", target}});
  auto answer = run(test::bytes_call("mip_save", "%PDF-1.7 changed", {{"x-token", token}, {"x-filename", "contract.pdf"}}));
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.json(), Json({{"ok", true}, {"path", target}}));
  // The target holds the protected form of the new bytes and nothing of its old contents.
  EXPECT_EQ(TempFolder::read(target), test::fake_protected("%PDF-1.7 changed"));
  EXPECT_EQ(layer.scripted_dialogs.asked().at(0)["name"], "contract.pdf");
  EXPECT_EQ(layer.scripted_dialogs.asked().at(0)["window"], "w1");
  EXPECT_EQ(files_in(temp_root() + "/" + token), std::vector<std::string>{"contract.pdf.ppdf"}) << "plain and out are removed";
  auto protect = Json::parse(client.helper_lines("requests.log").at(1));
  EXPECT_EQ(protect["cmd"], "protect");
  EXPECT_EQ(protect["original"], temp_root() + "/" + token + "/contract.pdf.ppdf");
  EXPECT_TRUE(protect["plain"].get<std::string>().ends_with(".pdf"));
}

TEST_F(MipCommands, ACancelledSaveWritesNothingAndAClosedTokenShowsNoDialog) {
  start();
  std::string token = open()["token"];
  // A null path stands for a dialog that the user dismissed.
  layer.scripted_dialogs.push({{"save", nullptr}});
  auto cancelled = run(test::bytes_call("mip_save", "x", {{"x-token", token}, {"x-filename", "a.pdf"}}));
  EXPECT_EQ(cancelled.body, R"({"canceled":true})");

  run(test::json_call("mip_close", {{"token", token}}));
  auto closed = run(test::bytes_call("mip_save", "x", {{"x-token", token}, {"x-filename", "a.pdf"}}));
  EXPECT_EQ(closed.json(), mip::mip_failure_reply("The protected original is no longer open."));
  // Still one dialog in total: the token is checked before the user is asked for a place to save.
  EXPECT_EQ(layer.scripted_dialogs.asked().size(), 1u);
  // A token with a line break in it gets the same reply as a closed one.
  auto unusable = run(test::bytes_call("mip_save", "x", {{"x-token", "t\n1"}, {"x-filename", "a.pdf"}}));
  EXPECT_EQ(unusable.json(), mip::mip_failure_reply("The protected original is no longer open."));
}

TEST_F(MipCommands, AFailedProtectionKeepsTheOldFileAndCleansUp) {
  struct Case {
    std::string tenant;
    Json reply;
  };
  // The first reply carries id 2 because the open before it used id 1. In the second case the
  // reply is the system's text for a missing file.
  const std::vector<Case> cases = {
      {"protect=fail", {{"ok", false}, {"code", "no-rights"}, {"error", "You may not protect this document."}, {"id", 2}}},
      {"protect=no-out", mip::mip_failure_reply("No such file or directory")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tenant);
    test::MipClient fresh;
    sh.reset(new shell::Shell{state, layer, "", "", fresh.make(c.tenant)});
    std::string token = open()["token"];
    std::string target = fresh.folder.write("keep.pdf", "old contents");
    layer.scripted_dialogs.push({{"save", target}});
    auto answer = run(test::bytes_call("mip_save", "new", {{"x-token", token}, {"x-filename", "keep.pdf"}}));
    EXPECT_EQ(answer.json(), c.reply);
    EXPECT_EQ(TempFolder::read(target), "old contents");
    // Only the staged original is left, so the plain copy is removed on failure as well.
    EXPECT_EQ(files_in(temp_root() + "/" + token).size(), 1u);
  }
}

TEST_F(MipCommands, AHelperThatDiesDuringAnOpenAnswersStoppedAndLeavesNoFolder) {
  // The helper exits on the open request, after the original was staged, so the folder already
  // exists and has to be cleaned up.
  start("exit=open");
  EXPECT_EQ(open(), mip::mip_failure_reply("The protection helper stopped."));
  EXPECT_TRUE(working_folders().empty());
}

TEST_F(MipCommands, ConfigWritesAtOnceAndAnswersOnlyAfterTheHelperStoppedWithoutHoldingTheMainThread) {
  // Long enough to stand out against the 500 ms limit for the dispatch below, and short enough to
  // end well within the five seconds allowed for the answer.
  client.hello_timeout = std::chrono::milliseconds(1500);
  start("hello=none");
  // A request is starting a helper that never greets: the slot is held for the whole wait.
  auto starting = std::async(std::launch::async, [&] { return mip::ask_helper(*sh->mip, {{"cmd", "status"}}); });
  // The pid file shows that the helper was launched, so the config call below really meets a start
  // in progress.
  ASSERT_TRUE(test::eventually([&] { return fs::exists(client.app_dir() + "/mip/pid"); }));

  fw::mark_main_thread();
  auto answer = std::make_shared<test::Answer>();
  fw::IpcCall call = test::json_call("mip_config", {{"clientId", "  id-1  "}, {"tenant", ""}});
  call.responder = test::responder_into(answer);
  auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(shell::dispatch_command(*sh, std::move(call)));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500)) << "the main thread went on";
  // The file is already written when the dispatch returns; only stopping the helper is left for
  // later.
  EXPECT_EQ(TempFolder::read(mip::mip_config_path(*sh->mip)), "{\n  \"clientId\": \"id-1\",\n  \"tenant\": \"\"\n}");
  EXPECT_EQ(answer->status, 0) << "answered only once the helper is stopped";
  while (answer->status == 0 && std::chrono::steady_clock::now() - before < std::chrono::seconds(5))
    g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(answer->body, "null");
  // The request ended by its own timeout and not by being stopped, which shows that the config
  // call waited for the start to finish.
  EXPECT_NE(starting.get()["error"].get<std::string>().find("did not answer"), std::string::npos);
}

TEST_F(MipCommands, ConfigStopsARunningHelperAndTheNextRequestStartsOneWithTheNewSettings) {
  start();
  open();
  // Read before the next open, which makes the pid file name the new helper.
  pid_t first = client.helper_pid();
  EXPECT_EQ(run(test::json_call("mip_config", {{"clientId", " new-id "}, {"tenant", " contoso "}})).body, "null");
  EXPECT_TRUE(test::process_gone(first));
  EXPECT_FALSE(mip::helper_running(*sh->mip));
  open();
  auto args = Json::parse(client.helper_lines("starts.log").at(1));
  EXPECT_EQ(args[1], "new-id");
  EXPECT_EQ(args[7], "contoso");
}

TEST_F(MipCommands, ConfigThatCannotWriteRejectsAndLeavesTheHelperRunning) {
  start();
  open();
  // A folder in the file's place makes the write fail even for root, whom permission bits would
  // not stop.
  fs::remove(mip::mip_config_path(*sh->mip));
  fs::create_directory(mip::mip_config_path(*sh->mip));  // a folder where the file goes
  auto answer = run(test::json_call("mip_config", {{"clientId", "a"}, {"tenant", "b"}}));
  EXPECT_EQ(answer.status, 500);
  EXPECT_FALSE(answer.body.empty());
  // Writing comes before stopping, so a failed write leaves the running helper as it was.
  EXPECT_TRUE(mip::helper_running(*sh->mip));
  EXPECT_EQ(run(test::json_call("mip_config", {{"clientId", "a"}})).status, 500) << "a missing argument is refused";
}

TEST_F(MipCommands, SignOutAnswersTheHelpersReplyAndLeavesNoHelperRunning) {
  start();
  // No helper runs yet, so signing out starts one, asks it as request 1 and then stops it.
  EXPECT_EQ(run(test::json_call("mip_signout", nullptr)).json(), Json({{"ok", true}, {"id", 1}}));
  EXPECT_FALSE(mip::helper_running(*sh->mip));
  EXPECT_TRUE(test::process_gone(client.helper_pid()));
}

TEST_F(MipCommands, ShieldProtectsTheWindowOnlyWhileTheCallingTabIsShown) {
  start();
  shell::open_window_with_files(*sh, {"/a.pdf", "/b.pdf"});  // w1 with t2 (shown) and t3
  // t3 is in the background: its flag is stored with the tab, but the window stays unprotected
  // until t3 is selected.
  run(test::json_call("mip_shield", {{"on", true}}, "t3", "w1"));
  EXPECT_FALSE(layer.windows["w1"].protected_content);
  EXPECT_TRUE(state.tabs.with([](auto& tabs) { return tabs["t3"].shield; }));
  shell::select_tab(*sh, "t3", true);
  EXPECT_TRUE(layer.windows["w1"].protected_content);
  run(test::json_call("mip_shield", {{"on", false}}, "t3", "w1"));
  EXPECT_FALSE(layer.windows["w1"].protected_content);
  // A tab that does not exist is passed over without an error.
  EXPECT_EQ(run(test::json_call("mip_shield", {{"on", true}}, "t99", "w1")).body, "null");
}

TEST_F(MipCommands, StartUpAndExitRemoveTheTempRootAndExitStopsTheHelper) {
  start();
  // This is a folder as a crashed run would leave it, with a file two levels down, so the removal
  // has to go through the whole tree.
  fs::create_directories(temp_root() + "/1234/inner");
  client.folder.write("data/mip-tmp/1234/inner/left.pdf", "from an earlier run");
  shell::on_setup(*sh, {}, "/");
  EXPECT_FALSE(fs::exists(temp_root()));
  // The open has to make the temp root anew, which gives the exit something to remove and a helper
  // to stop.
  open();
  pid_t pid = client.helper_pid();
  shell::on_exit(*sh);
  EXPECT_FALSE(fs::exists(temp_root()));
  EXPECT_TRUE(test::process_gone(pid));
}

}  // namespace
