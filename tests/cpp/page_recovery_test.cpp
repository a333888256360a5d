// A tab whose page is lost comes back with its document's file and without claiming unsaved
// changes that went with the old page.
#include <gtest/gtest.h>

#include "command_calls.h"
#include "fake_window_layer.h"
#include "shell/windows/page_recovery.h"
#include "shell/windows/window_events.h"
#include "shell/windows/windows.h"
#include "temp_folder.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

TEST(PageRecovery, TheFileToReopenIsTheLatestOneNamedLikeTheDocument) {
  const std::vector<std::string> files = {"/a/report.pdf", "/b/scan.png", "/c/report.pdf", "/d/notes.docx", "/e/x.PDF"};
  struct Case {
    const char* name;
    std::optional<std::string> file;
  };
  const Case cases[] = {
      {"report.pdf", "/c/report.pdf"},  // the latest of two
      {"scan.pdf", "/b/scan.png"},      // a document made from a picture carries its stem
      {"notes.pdf", "/d/notes.docx"},
      {"x.PDF", "/e/x.PDF"},
      {"scan.png", "/b/scan.png"},
      {"other.pdf", std::nullopt},
      {"report", std::nullopt},
      {".pdf", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::file_to_reopen(files, c.name), c.file) << c.name;
  EXPECT_EQ(shell::file_to_reopen({}, "report.pdf"), std::nullopt);
}

TEST(PageRecovery, TheNoticeSaysInOneSentenceWhatWasLostInTheShellsLanguage) {
  shell::AppState state;
  struct Case {
    const char* lang;
    const char* name;
    bool unsaved, reopened;
    const char* headline;  // empty: no notice
  };
  const Case cases[] = {
      {"en", "a.pdf", true, true, "a.pdf had to be reopened, and its unsaved changes were lost."},
      {"en", "a.pdf", true, false, "a.pdf had to be closed, and its unsaved changes were lost."},
      {"en", "a.pdf", false, false, "a.pdf had to be closed."},
      {"en", "a.pdf", false, true, ""},
      {"en", "", true, false, "The document had to be closed, and its unsaved changes were lost."},
      {"ko", "a.pdf", true, true, "a.pdf 문서를 다시 열어야 해서 저장하지 않은 변경 내용을 잃었습니다."},
      {"ko", "a.pdf", false, false, "a.pdf 문서를 닫아야 했습니다."},
      {"ko", "", true, false, "문서를 닫아야 해서 저장하지 않은 변경 내용을 잃었습니다."},
  };
  for (const auto& c : cases) {
    state.lang.with([&](std::string& lang) { lang = c.lang; });
    auto notice = shell::page_loss_notice(state, "w1", c.name, c.unsaved, c.reopened);
    if (!*c.headline) {
      EXPECT_FALSE(notice) << c.name;
      continue;
    }
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->headline, c.headline);
    EXPECT_EQ(notice->confirm_label, std::string(c.lang) == "ko" ? "확인" : "OK");
    EXPECT_EQ(notice->cancel_label, "");
  }
}

struct PageRecoveryTest : ::testing::Test {
  shell::AppState state;
  test::FakeWindowLayer layer;
  shell::Shell sh{state, layer, "http://localhost:47615/index.html", "/* bridge */"};
  TempFolder folder;

  test::Answer run(fw::IpcCall call) { return test::run_command(sh, std::move(call)); }
  std::vector<std::string> notices() {
    std::vector<std::string> out;
    for (const auto& asked : layer.scripted_dialogs.asked())
      if (asked["kind"] == "message") out.push_back(asked["headline"].get<std::string>());
    return out;
  }

  // A window whose tab t2 read `path` through the shell, as a page opening its handed file does.
  void open_and_read(const std::string& path) {
    shell::open_window_with_files(sh, {path});
    auto metas = run(test::json_call("take_open_files", Json::object())).json();
    ASSERT_EQ(metas.size(), 1u);
    ASSERT_EQ(run(test::json_call("read_open_file", {{"token", metas[0]["token"]}})).status, 200);
  }
  void report(bool dirty, const std::string& name) {
    run(test::json_call("doc_state", {{"doc", true}, {"dirty", dirty}, {"title", (dirty ? "● " : "") + name}, {"name", name}}));
  }
  shell::TabRecord tab(const std::string& id) {
    return state.tabs.with([&](auto& tabs) { return tabs.at(id); });
  }
};

TEST_F(PageRecoveryTest, TheTabReloadsWithItsFileAndWithoutItsUnsavedMark) {
  std::string path = folder.write("report.pdf", "%PDF-1.7");
  open_and_read(path);
  report(true, "report.pdf");
  ASSERT_TRUE(tab("t2").dirty);
  layer.page_calls.clear();

  shell::recover_tab_page(sh, "t2");

  EXPECT_EQ(layer.views["t2"].loads, std::vector<std::string>{"http://localhost:47615/index.html"});
  auto record = tab("t2");
  EXPECT_FALSE(record.dirty);
  EXPECT_EQ(record.title, "");
  ASSERT_EQ(record.pending_files.size(), 1u);
  EXPECT_EQ(std::get<shell::OnDisk>(record.pending_files[0]).path, path);
  EXPECT_EQ(layer.windows["w1"].title, "Tarvo");
  auto [view, function, json] = layer.page_calls.back();
  EXPECT_EQ(function, "__tarvoTabs");
  EXPECT_EQ(json, R"([{"id":"t2","name":"report.pdf","dirty":false,"doc":true,"active":true}])");

  // The reloaded page takes the file as it takes any handed file.
  auto metas = run(test::json_call("take_open_files", Json::object())).json();
  ASSERT_EQ(metas.size(), 1u);
  EXPECT_EQ(metas[0]["name"], "report.pdf");
  // The user is told once, in one sentence, with one button.
  const auto& notice = layer.scripted_dialogs.asked().back();
  EXPECT_EQ(notice["headline"], "report.pdf had to be reopened, and its unsaved changes were lost.");
  EXPECT_EQ(notice["body"], "");
  EXPECT_EQ(notice["confirm"], "OK");
  EXPECT_EQ(notice["cancel"], "");
  EXPECT_EQ(notice["window"], "w1");
  // Closing the window no longer asks about changes that are gone.
  EXPECT_FALSE(shell::on_window_event(sh, "w1", shell::WindowEvent::CloseRequested));
}

TEST_F(PageRecoveryTest, ASavedDocumentReopensFromWhereItWasSaved) {
  std::string original = folder.write("scan.png", "png");
  open_and_read(original);
  std::string saved = folder.file("scan-edited.pdf");
  layer.scripted_dialogs.push({{"save", saved}});
  ASSERT_EQ(run(test::file_body_call("save_file", "%PDF-1.7 saved", {{"x-filename", "scan-edited.pdf"}})).status, 200);
  report(false, "scan-edited.pdf");

  shell::recover_tab_page(sh, "t2");
  EXPECT_EQ(layer.views["t2"].loads.back(), "http://localhost:47615/index.html");
  ASSERT_EQ(tab("t2").pending_files.size(), 1u);
  EXPECT_EQ(std::get<shell::OnDisk>(tab("t2").pending_files[0]).path, saved);
  // Back as it was saved: nothing was lost, nothing to tell.
  EXPECT_TRUE(notices().empty());
}

TEST_F(PageRecoveryTest, ALossSoonAfterAReopenReloadsWithoutTheFile) {
  std::string path = folder.write("crashes.pdf", "%PDF-1.7");
  open_and_read(path);
  report(true, "crashes.pdf");
  auto start = Clock::now();
  shell::recover_tab_page(sh, "t2", start);
  run(test::json_call("take_open_files", Json::object()));  // the reloaded page took it, and died again

  shell::recover_tab_page(sh, "t2", start + std::chrono::seconds(5));
  EXPECT_TRUE(tab("t2").pending_files.empty());
  EXPECT_EQ(notices(), (std::vector<std::string>{"crashes.pdf had to be reopened, and its unsaved changes were lost.",
                                                 "crashes.pdf had to be closed."}));

  // Much later, the file is worth another try.
  shell::recover_tab_page(sh, "t2", start + shell::kReopenPatience + std::chrono::seconds(1));
  EXPECT_EQ(tab("t2").pending_files.size(), 1u);
}

TEST_F(PageRecoveryTest, TabsWithoutADocumentOrAMatchingFileReloadThePageOnly) {
  shell::open_window_with_files(sh, {});
  shell::recover_tab_page(sh, "t2");
  EXPECT_EQ(layer.views["t2"].loads, std::vector<std::string>{"http://localhost:47615/index.html"});
  EXPECT_TRUE(tab("t2").pending_files.empty());

  // A document the shell never saw on disk (dropped on the page, say) cannot be reopened.
  EXPECT_TRUE(notices().empty());
  report(true, "dropped.pdf");
  shell::recover_tab_page(sh, "t2");
  EXPECT_TRUE(tab("t2").pending_files.empty());
  EXPECT_EQ(notices(), std::vector<std::string>{"dropped.pdf had to be closed, and its unsaved changes were lost."});

  // A tab that is gone changes nothing.
  shell::recover_tab_page(sh, "t9");
  EXPECT_EQ(layer.views.count("t9"), 0u);
}

TEST_F(PageRecoveryTest, AnInactiveTabLeavesTheWindowTitleToTheShownTab) {
  std::string a = folder.write("a.pdf", "%PDF-1.7");
  open_and_read(a);
  auto t3 = shell::open_tab(sh, "w1", {}, false);
  ASSERT_TRUE(t3);
  run(test::json_call("doc_state", {{"doc", true}, {"dirty", true}, {"title", "● a.pdf"}, {"name", "a.pdf"}}));
  shell::select_tab(sh, "t2", false);
  ASSERT_EQ(layer.windows["w1"].title, "● a.pdf");
  shell::recover_tab_page(sh, *t3);
  EXPECT_EQ(layer.windows["w1"].title, "● a.pdf");
}

}  // namespace
