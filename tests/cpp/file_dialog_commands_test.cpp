/*
 * Runs the pick_files and save_file commands against scripted dialogs and a real temporary folder.
 * A test first pushes the answer the user would give, then sends the command, and last checks
 * three things: the answer to the page, the request the dialog got, and the files on disk. The
 * answers are used up by the commands, so each must be pushed before the call that needs it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "command_calls.h"
#include "fake_window_layer.h"
#include "framework/user_folders.h"
#include "shell/files/staging.h"
#include "temp_folder.h"

namespace {

using Json = nlohmann::json;

struct FileDialogCommands : ::testing::Test {
  shell::AppState state;
  test::FakeWindowLayer layer;
  shell::Shell sh{state, layer, "", ""};
  TempFolder folder;

  test::Answer run(fw::IpcCall call) { return test::run_command(sh, std::move(call)); }
  // The requests the dialogs got, oldest first, so at(0) is the first dialog of the test.
  const std::vector<nlohmann::ordered_json>& asked() { return layer.scripted_dialogs.asked(); }
};

TEST_F(FileDialogCommands, PickFilesStagesThePickedFilesAndOffersPhotosInTheShellsLanguage) {
  std::string a = folder.write("a.jpg", "jpeg");
  std::string b = folder.write("b.pdf", "pdf");
  layer.scripted_dialogs.push({{"open", {a, b}}});
  auto answer = run(test::json_call("pick_files", {{"images", true}}));
  ASSERT_EQ(answer.status, 200) << answer.body;
  auto metas = answer.json();
  ASSERT_EQ(metas.size(), 2u);
  EXPECT_EQ(metas[0]["name"], "a.jpg");
  EXPECT_EQ(metas[1]["name"], "b.pdf");
  EXPECT_EQ(metas[1]["dir"], folder.path().string());
  // The token from the answer is what gets the staged file back. The entry holds the path of the
  // picked file, not a copy of its bytes.
  auto file = shell::take_staged(state, metas[0]["token"]);
  ASSERT_TRUE(file);
  EXPECT_EQ(std::get<shell::OnDisk>(*file).path, a);

  const auto& request = asked().at(0);
  EXPECT_EQ(request["window"], "w1");
  EXPECT_EQ(request["multiple"], true);
  EXPECT_EQ(request["filters"][0]["name"], "Photos");
  EXPECT_EQ(request["filters"][0]["extensions"],
            Json({"jpg", "jpeg", "png", "webp", "gif", "bmp", "heic", "heif", "avif", "svg", "JPG", "JPEG", "PNG", "HEIC", "HEIF"}));

  // The language is read for each dialog, so a change shows in the very next one. No answer is
  // pushed for these two calls, as only their requests matter.
  state.lang.with([](std::string& lang) { lang = "ko"; });
  run(test::json_call("pick_files", {{"images", true}}));
  EXPECT_EQ(asked().at(1)["filters"][0]["name"], "사진");
  run(test::json_call("pick_files", {{"images", false}}));
  // Without images the dialog gets no filter at all, so files of any kind can be picked.
  EXPECT_TRUE(asked().at(2)["filters"].empty());
}

TEST_F(FileDialogCommands, CancellingTheOpenDialogAnswersAnEmptyArray) {
  // A null answer stands for a dialog the user cancelled.
  layer.scripted_dialogs.push({{"open", nullptr}});
  auto answer = run(test::json_call("pick_files", {{"images", false}}));
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "[]");
}

TEST_F(FileDialogCommands, SaveFileWritesTheChosenPathAndSuggestsNameAndFolder) {
  std::string target = folder.file("out.pdf");
  layer.scripted_dialogs.push({{"save", target}});
  // The name arrives percent-encoded, because a header cannot carry the Korean text as it is; the
  // dialog must show it decoded.
  auto answer = run(test::file_body_call("save_file", "%PDF-1.7 new",
                                     {{"x-filename", "%EB%B3%B4%EA%B3%A0%EC%84%9C.pdf"}, {"x-dir", folder.path().string()}}));
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.json(), Json({{"path", target}}));
  EXPECT_EQ(TempFolder::read(target), "%PDF-1.7 new");
  EXPECT_EQ(asked().at(0)["name"], "보고서.pdf");
  EXPECT_EQ(asked().at(0)["folder"], folder.path().string());
}

TEST_F(FileDialogCommands, SaveDialogStartsInTheDocumentsFolderWithoutAFolderOrWhenItHasGone) {
  const std::string documents = fw::documents_folder();
  ASSERT_TRUE(std::filesystem::is_directory(documents)) << documents;
  using Headers = std::map<std::string, std::string>;
  // Two ways to have no usable folder: x-dir names one that does not exist, or the header is
  // absent.
  for (const Headers& headers : {Headers{{"x-filename", "a.pdf"}, {"x-dir", folder.file("gone")}}, Headers{{"x-filename", "a.pdf"}}}) {
    layer.scripted_dialogs.push({{"save", nullptr}});
    auto answer = run(test::file_body_call("save_file", "x", headers));
    EXPECT_EQ(answer.body, R"({"canceled":true})");
    EXPECT_EQ(asked().back()["folder"], documents) << "never the program's working folder";
    EXPECT_EQ(asked().back()["name"], "a.pdf");
  }
}

TEST_F(FileDialogCommands, AFailedSaveKeepsTheOldFileAndAnswersTheSystemText) {
  // Written and removed again only to get a path inside the temporary folder, which then becomes a
  // directory.
  std::string target = folder.write("sub", "");
  std::filesystem::remove(target);
  std::filesystem::create_directory(target);  // a folder where the file should go
  layer.scripted_dialogs.push({{"save", target}});
  auto answer = run(test::file_body_call("save_file", "x", {}));
  EXPECT_EQ(answer.status, 500);
  // The system's own text for the error reaches the page, with nothing put before it.
  EXPECT_EQ(answer.body, "Is a directory");
  EXPECT_TRUE(std::filesystem::is_directory(target));
  // No x-filename was sent, so the suggested name falls back to "document".
  EXPECT_EQ(asked().at(0)["name"], "document");
}

TEST_F(FileDialogCommands, SaveFileRefusesJsonBodiesBeforeAskingAnything) {
  auto answer = run(test::json_call("save_file", Json::object()));
  EXPECT_EQ(answer.body, "expected bytes");
  // The body is checked before the dialog opens, so the user is not asked for a place when there
  // is nothing to save.
  EXPECT_TRUE(asked().empty());
}

}  // namespace
