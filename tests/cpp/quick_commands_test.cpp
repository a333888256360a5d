/*
 * Sends single commands through the shell as a page would and checks both the answer and what it
 * changed. A test builds a call with json_call or bytes_call, which carries the calling tab and
 * window, and passes it to run; afterwards it reads the records in state and the windows, views
 * and page calls that the fake layer kept. Windows and tabs take their ids from one running
 * number, so the first window is w1, its first tab t2, and the ids in the expectations depend on
 * the order in which things are opened.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "command_calls.h"
#include "fake_window_layer.h"
#include "shell/config.h"
#include "shell/files/staging.h"
#include "shell/fonts/system_fonts.h"
#include "shell/windows/windows.h"
#include "temp_folder.h"

namespace {

using test::json_call;
using Json = nlohmann::json;

// Members are built in the order they are declared, and sh is made from state and layer, so those
// two must stay above it.
struct QuickCommands : ::testing::Test {
  shell::AppState state;
  test::FakeWindowLayer layer;
  shell::Shell sh{state, layer, "http://localhost:47615/index.html", ""};

  test::Answer run(fw::IpcCall call) { return test::run_command(sh, std::move(call)); }
  // Gives back a copy of the record, so a test must call it again after a command to see the
  // change. An unknown id makes at() throw, which fails the test.
  shell::TabRecord tab(const std::string& id) {
    return state.tabs.with([&](auto& tabs) { return tabs.at(id); });
  }
  // A command without a result still answers 200, with the JSON text null as its body, so the body
  // is compared as plain text.
  void expect_null(const test::Answer& answer) {
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.body, "null");
  }
  // The name is a Json value rather than a string so that a test can also report a JSON null,
  // which the command treats differently from an empty name.
  Json doc_state(bool doc, bool dirty, const std::string& title, Json name, const std::string& from = "t2") {
    return {{"doc", doc}, {"dirty", dirty}, {"title", title}, {"name", name}};
  }
};

TEST_F(QuickCommands, AppInfoKeepsItsKeyOrderAndKnowsTheFirstTab) {
  const char* old = std::getenv("APPIMAGE");
  // The value is copied because the setenv calls below may make the pointer from getenv invalid.
  // Afterwards the old pointer is only tested for null.
  std::string saved = old ? old : "";
  struct Case {
    const char* tab;
    bool appimage;
    const char* expected_kind;
    bool first;
  };
  // The tab t12 ends in the same digit as the first tab t2 and still must not count as first; t2
  // is first with either kind of package.
  const Case cases[] = {{"t2", false, "deb", true}, {"t3", false, "deb", false}, {"t12", true, "appimage", false},
                        {"t2", true, "appimage", true}};
  for (const auto& c : cases) {
    c.appimage ? ::setenv("APPIMAGE", "", 1) : ::unsetenv("APPIMAGE");  // set to an empty value counts
    auto answer = run(json_call("app_info", Json::object(), c.tab));
    // The raw text is compared instead of parsed JSON, since parsing would hide a change in the
    // order of the keys.
    EXPECT_EQ(answer.body, R"({"version":")" + shell::app_config().version + R"(","os":"linux","arch":"x86_64","kind":")" +
                               c.expected_kind + R"(","store":false,"first":)" + (c.first ? "true" : "false") + "}");
  }
  // The variable is removed again if it was not set before. Restoring it as an empty value would
  // leave later tests in this process looking like an AppImage.
  old ? ::setenv("APPIMAGE", saved.c_str(), 1) : ::unsetenv("APPIMAGE");
}

TEST_F(QuickCommands, DocStateKeepsDocumentsNamesAndTitlesByItsRules) {
  shell::open_window_with_files(sh, {"/docs/a.pdf"});  // w1 with t2 holding a document
  expect_null(run(json_call("doc_state", doc_state(true, true, "a.pdf - Tarvo", "a.pdf"))));
  EXPECT_TRUE(tab("t2").dirty);
  EXPECT_EQ(layer.windows["w1"].title, "a.pdf - Tarvo");

  // A page between documents: doc false and an empty name do not undo the document.
  expect_null(run(json_call("doc_state", doc_state(false, false, "Tarvo", ""))));
  EXPECT_TRUE(tab("t2").doc);
  EXPECT_FALSE(tab("t2").dirty);
  EXPECT_EQ(tab("t2").name, "a.pdf");
  EXPECT_EQ(tab("t2").title, "Tarvo");

  // A name that is not empty replaces the old one even though doc is false; only the empty name is
  // ignored for a tab that has held a document.
  expect_null(run(json_call("doc_state", doc_state(false, false, "b.pdf", "b.pdf"))));
  EXPECT_EQ(tab("t2").name, "b.pdf");
  expect_null(run(json_call("doc_state", doc_state(false, false, "t", nullptr))));  // null keeps the name
  EXPECT_EQ(tab("t2").name, "b.pdf");

  // The strip is pushed with what was reported.
  auto [view, function, json] = layer.page_calls.back();
  EXPECT_EQ(function, "__tarvoTabs");
  // The window has a single tab, so t2 is entry 0 of the pushed strip. The name is still b.pdf
  // after the null report before it.
  EXPECT_EQ(Json::parse(json)[0]["name"], "b.pdf");
}

// The counterpart of the rule for documents: this tab never held one, so the empty name is taken
// and replaces "draft".
TEST_F(QuickCommands, DocStateOfAnEmptyTabMayClearItsName) {
  shell::open_window_with_files(sh, {});
  run(json_call("doc_state", doc_state(false, false, "Tarvo", "draft")));
  EXPECT_EQ(tab("t2").name, "draft");
  run(json_call("doc_state", doc_state(false, false, "Tarvo", "")));
  EXPECT_EQ(tab("t2").name, "");
  EXPECT_FALSE(tab("t2").doc);
}

TEST_F(QuickCommands, DocStateOfAHiddenTabUpdatesTheStripButNotTheTitle) {
  shell::open_window_with_files(sh, {"/a.pdf", "/b.pdf"});  // t2 shown, t3 hidden
  // A marker written straight into the fake window. If the hidden tab's report reached the title,
  // this text would be gone.
  layer.windows["w1"].title = "shown";
  auto calls_before = layer.page_calls.size();
  expect_null(run(json_call("doc_state", doc_state(true, true, "b.pdf - Tarvo", "b.pdf"), "t3")));
  EXPECT_EQ(layer.windows["w1"].title, "shown");
  EXPECT_TRUE(tab("t3").dirty);
  EXPECT_EQ(tab("t3").title, "b.pdf - Tarvo");
  // Only a rise is asked for, so the test does not fix how many page calls one update of the strip
  // takes.
  EXPECT_GT(layer.page_calls.size(), calls_before);
}

TEST_F(QuickCommands, CallsFromATabWithoutRecordChangeNothing) {
  shell::open_window_with_files(sh, {"/a.pdf"});
  auto calls_before = layer.page_calls.size();
  expect_null(run(json_call("doc_state", doc_state(true, true, "x", "x"), "t99")));
  EXPECT_EQ(layer.page_calls.size(), calls_before);
  EXPECT_EQ(run(json_call("take_open_files", Json::object(), "t99")).body, "[]");
  // A successful take_open_files marks the calling tab as ready. The call from t99 must not do
  // that to the tab which does exist.
  EXPECT_FALSE(tab("t2").ready);
}

TEST_F(QuickCommands, TakeOpenFilesHandsFilesOutOnceAndEachTokenReadsOnce) {
  TempFolder folder;
  std::string a = folder.write("a.pdf", "%PDF-a");
  std::string b = folder.write("b.png", "png-b");
  shell::open_window_with_files(sh, {});
  // The files are put into the record directly, so the tab has two files waiting although its
  // window was opened without any.
  state.tabs.with([&](auto& tabs) { tabs["t2"].pending_files = {shell::OnDisk{a}, shell::OnDisk{b}}; });

  auto first = run(json_call("take_open_files", Json::object()));
  auto metas = first.json();
  ASSERT_EQ(metas.size(), 2u);
  EXPECT_EQ(metas[0]["name"], "a.pdf");
  EXPECT_EQ(metas[1]["name"], "b.png");
  EXPECT_EQ(metas[0]["dir"], folder.path().string());
  EXPECT_NE(metas[0]["token"], metas[1]["token"]);
  EXPECT_TRUE(tab("t2").ready);
  // The first call emptied the waiting list, so a page that asks again gets an empty array and
  // does not open its files twice.
  EXPECT_EQ(run(json_call("take_open_files", Json::object())).body, "[]");

  auto read = [&](const Json& token) { return run(json_call("read_open_file", {{"token", token}})); };
  // The second file is fetched before the first: tokens may be used in any order.
  auto bytes = read(metas[1]["token"]);
  EXPECT_EQ(bytes.status, 200);
  EXPECT_EQ(bytes.content_type, "application/octet-stream");
  EXPECT_EQ(bytes.body, "png-b");
  auto again = read(metas[1]["token"]);
  EXPECT_EQ(again.status, 500);
  EXPECT_EQ(again.body, "unknown file");
  // A token that was never issued gets the same answer as one already used.
  EXPECT_EQ(read("t0-0").body, "unknown file");

  // Deleted between hand-over and fetch: the system's text, and the other files are unaffected.
  std::filesystem::remove(a);
  auto gone = read(metas[0]["token"]);
  EXPECT_EQ(gone.status, 500);
  EXPECT_EQ(gone.body, "No such file or directory");
  // The failed read used up the token as well, so a second try no longer reaches the file system
  // and reports an unknown file.
  EXPECT_EQ(read(metas[0]["token"]).body, "unknown file");
}

TEST_F(QuickCommands, StageFileTakesRawBytesAndTheNameHeaders) {
  struct Case {
    std::map<std::string, std::string> headers;
    const char* name;
    const char* dir;
  };
  // Both headers are percent-decoded. The name "a%2Fb%3Ac.pdf" becomes "a/b:c.pdf", and its slash
  // and colon then turn into underscores; the folder keeps its slashes. A missing name, or one
  // that decodes to "..", falls back to "document", and a folder that is not valid UTF-8 becomes
  // empty.
  const Case cases[] = {
      {{{"x-filename", "a%2Fb%3Ac.pdf"}, {"x-dir", "%2Fhome%2Fu"}}, "a_b_c.pdf", "/home/u"},
      {{}, "document", ""},
      {{{"x-filename", "%2E%2E"}, {"x-dir", "\xFF"}}, "document", ""},
  };
  for (const auto& c : cases) {
    auto staged = run(test::bytes_call("stage_file", "body of the file", c.headers));
    ASSERT_EQ(staged.status, 200) << staged.body;
    std::string token = staged.json().get<std::string>();
    EXPECT_EQ(token.rfind("t", 0), 0u);
    // Taken from the state rather than through read_open_file, because that command answers with
    // the bytes alone and would not show the cleaned name and folder.
    auto file = shell::take_staged(state, token);
    ASSERT_TRUE(file);
    const auto& mem = std::get<shell::InMemory>(*file);
    EXPECT_EQ(mem.name, c.name);
    EXPECT_EQ(mem.dir, c.dir);
    EXPECT_EQ(std::string(mem.bytes->begin(), mem.bytes->end()), "body of the file");
  }
  // A JSON body is refused; the command takes its content only as raw bytes.
  auto refused = run(json_call("stage_file", Json::object()));
  EXPECT_EQ(refused.status, 500);
  EXPECT_EQ(refused.body, "expected bytes");
}

TEST_F(QuickCommands, FontBytesRefusesIdsOutsideTheListAndNegativeIds) {
  // The count comes from the machine's own list, so the first id past the end is right however
  // many fonts are installed.
  auto count = shell::system_font_list().size();
  EXPECT_EQ(run(json_call("font_bytes", {{"id", count}})).body, "no such font");
  // A negative id already fails when the argument is read, so the error names the field instead of
  // saying that there is no such font.
  auto negative = run(json_call("font_bytes", {{"id", -1}}));
  EXPECT_EQ(negative.status, 500);
  EXPECT_NE(negative.body.find("`id`"), std::string::npos) << negative.body;  // an argument error
  auto list = run(json_call("system_fonts", Json::object())).json();
  ASSERT_EQ(list.size(), count);
  // Without installed fonts there is no id to fetch, and the checks above are all that can run.
  if (count == 0) return;
  auto bytes = run(json_call("font_bytes", Json::parse(R"({"id": 0})")));
  EXPECT_EQ(bytes.status, 200);
  auto file = TempFolder::read(shell::system_font_list()[0].path);
  EXPECT_EQ(bytes.body.size(), file.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print two whole font files.
  EXPECT_TRUE(bytes.body == file);
}

TEST_F(QuickCommands, WinControlActsOnTheCallersWindow) {
  shell::open_window_with_files(sh, {});
  shell::create_window(sh);  // w3, untouched
  struct Case {
    const char* action;
    bool maximized, minimized, exists;
  };
  // The rows run in turn on the same window, so each expects what the earlier ones left. A second
  // "max" undoes the first, "min" stays in force, and "MAX" and the empty action are unknown and
  // change nothing.
  const Case cases[] = {
      {"max", true, false, true},  {"max", false, false, true}, {"min", false, true, true},
      {"MAX", false, true, true},  {"", false, true, true},     {"close", false, true, false},
  };
  for (const auto& c : cases) {
    expect_null(run(json_call("win_control", {{"action", c.action}})));
    EXPECT_EQ(layer.windows.count("w1") == 1, c.exists) << c.action;
    // After "close" there is no window left to look at, so the other two columns of that row are
    // not checked.
    if (!c.exists) break;
    EXPECT_EQ(layer.windows["w1"].maximized, c.maximized) << c.action;
    EXPECT_EQ(layer.windows["w1"].minimized, c.minimized) << c.action;
  }
  EXPECT_FALSE(layer.windows["w3"].maximized);
  EXPECT_FALSE(layer.windows["w3"].minimized);
}

TEST_F(QuickCommands, SyncScrollReachesTheShownTabOfEveryOtherWindow) {
  shell::open_window_with_files(sh, {"/a.pdf", "/b.pdf"});  // w1: t2 shown, t3
  shell::open_window_with_files(sh, {"/c.pdf"});            // w4: t5
  shell::create_window(sh);                                 // w6: no tab
  // Opening the windows may have called pages too. Clearing the record leaves only the calls made
  // by sync_scroll.
  layer.page_calls.clear();
  // The quotes, backslashes and closing script tag would break the call if the message were pasted
  // into page code without escaping.
  std::string message = R"({"page":3,"frac":0.25,"note":"quote \" and \\ and </script>"})";
  expect_null(run(json_call("sync_scroll", {{"msg", message}})));
  // One call only: the caller's own window w1 is left out, including its hidden t3, and w6 has no
  // tab to reach.
  ASSERT_EQ(layer.page_calls.size(), 1u);
  auto [view, function, json] = layer.page_calls[0];
  EXPECT_EQ(view, "t5");
  EXPECT_EQ(function, "__tarvoSync");
  EXPECT_EQ(Json::parse(json), message);  // the text itself, as a JSON string

  layer.page_calls.clear();
  run(json_call("sync_scroll", {{"msg", "{}"}}, "t5", "w4"));
  ASSERT_EQ(layer.page_calls.size(), 1u);
  // The other way round, the call from w4 reaches t2, the shown tab of w1, and not the hidden t3.
  EXPECT_EQ(std::get<0>(layer.page_calls[0]), "t2");
}

// The second tab, t3, belongs to the caller's own window, so it is not told either.
TEST_F(QuickCommands, SyncScrollWithOneWindowCallsNoPage) {
  shell::open_window_with_files(sh, {"/a.pdf", "/b.pdf"});
  layer.page_calls.clear();
  expect_null(run(json_call("sync_scroll", {{"msg", "{}"}})));
  EXPECT_TRUE(layer.page_calls.empty());
}

TEST_F(QuickCommands, TabSelectShowsTheTabAndIgnoresUnknownIds) {
  shell::open_window_with_files(sh, {"/a.pdf", "/b.pdf"});
  expect_null(run(json_call("tab_select", {{"id", "t3"}})));
  EXPECT_TRUE(layer.views["t3"].visible);
  EXPECT_FALSE(layer.views["t2"].visible);
  // An unknown id is answered with null like a successful switch, and the tab shown before stays
  // visible.
  expect_null(run(json_call("tab_select", {{"id", "t42"}})));
  EXPECT_TRUE(layer.views["t3"].visible);
  EXPECT_EQ(run(json_call("tab_select", Json::object())).status, 500);  // argument error
}

TEST_F(QuickCommands, RevealOfAMissingPathAnswersNull) {
  expect_null(run(json_call("reveal", {{"path", "/no/such/file.pdf"}})));
}

TEST_F(QuickCommands, PrintPageAnswersWithTheDialogsOutcome) {
  shell::open_window_with_files(sh, {});
  // No answer was scripted, so the dialog counts as cancelled.
  expect_null(run(json_call("print_page", Json::object())));  // cancelled: no failure
  ASSERT_EQ(layer.scripted_dialogs.asked().size(), 1u);
  EXPECT_EQ(layer.scripted_dialogs.asked()[0]["webview"], "t2");
}

}  // namespace
