/*
 * Checks how files wait for a page to fetch them. stage_pending_file stores a file under a new
 * token and returns its name, folder and token; take_staged removes the entry and gives the file
 * back, and read_pending_file then delivers the bytes. Since the token is the key of the entry, a
 * repeated one would replace another file, so several tests here are about tokens that never
 * repeat.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shell/files/staging.h"
#include "temp_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

shell::InMemory in_memory(std::string name, std::string dir, std::string content) {
  return {std::move(name), std::move(dir), std::make_shared<const Bytes>(content.begin(), content.end())};
}

std::string as_text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(FileMetaJson, KeepsTheKeyOrderNameTokenDir) {
  EXPECT_EQ(shell::to_json(shell::FileMeta{"a.pdf", "t0-5", "/d"}).dump(), R"({"name":"a.pdf","token":"t0-5","dir":"/d"})");
}

TEST(FileMeta, NamesAndFoldersOfPendingFiles) {
  struct Case {
    const char* label;
    shell::PendingFile file;
    std::string name, dir;
  };
  // The path is split at the last slash, with "/" kept as the folder of a file in the root. Bytes
  // that are not valid UTF-8 are each replaced by U+FFFD so that the result can go into JSON.
  // Files in memory skip the splitting: "x/y.pdf" stays whole.
  const Case cases[] = {
      {"on disk", shell::OnDisk{"/home/u/a.pdf"}, "a.pdf", "/home/u"},
      {"in the root folder", shell::OnDisk{"/a.pdf"}, "a.pdf", "/"},
      {"the root itself", shell::OnDisk{"/"}, "", ""},
      {"no folder part", shell::OnDisk{"a.pdf"}, "a.pdf", ""},
      {"invalid UTF-8 in the path", shell::OnDisk{"/h/\xFF/b\xFE.pdf"}, "b\uFFFD.pdf", "/h/\uFFFD"},
      {"in memory keeps its own", in_memory("x/y.pdf", "folder", ""), "x/y.pdf", "folder"},
  };
  for (const auto& c : cases) {
    auto meta = shell::file_meta(c.file, "tok");
    EXPECT_EQ(meta.name, c.name) << c.label;
    EXPECT_EQ(meta.dir, c.dir) << c.label;
    EXPECT_EQ(meta.token, "tok") << c.label;
  }
}

TEST(StagingToken, HasTheEntryCountAndAClockStamp) {
  auto token = shell::staging_token(3, 1'700'000'000'123'456'789);
  EXPECT_EQ(token.rfind("t3-", 0), 0u) << token;
  // The stamp starts after the three characters "t3-". It may be later than the clock given,
  // because it moves forward when needed to stay unique.
  EXPECT_GE(std::stoll(token.substr(3)), 1'700'000'000'123'456'789);
}

TEST(StagingToken, AClockBefore1970CountsAsZeroOrLater) {
  auto token = shell::staging_token(0, -5);
  EXPECT_EQ(token.rfind("t0-", 0), 0u);
  // A negative stamp would put a second minus sign into the token, so the time has a lower limit
  // of zero.
  EXPECT_GE(std::stoll(token.substr(3)), 0);
}

// Staging and fetching in turn keeps the entry count at 0; with a clock that does not move,
// count and stamp alone would repeat and the second file would replace the first.
TEST(StagingToken, NeverRepeatsWithinOneClockTick) {
  std::set<std::string> seen;
  for (int i = 0; i < 10000; ++i) {
    // Count and clock are the same in each round, so only the token's own stepping forward can
    // keep the 10000 results apart.
    auto token = shell::staging_token(0, 42);
    EXPECT_TRUE(seen.insert(token).second) << token;
  }
}

TEST(Staging, ManyStagesAndRemovalsKeepEveryFileUnderItsOwnToken) {
  shell::AppState state;
  std::vector<shell::FileMeta> kept;
  state.staged.with([&](shell::StagedFiles& staged) {
    for (int i = 0; i < 2000; ++i) {
      auto meta = shell::stage_pending_file(staged, in_memory("f" + std::to_string(i), "", std::to_string(i)));
      // Removing every second file makes counts come back: with file 1 kept, files 2 and 3 are
      // both staged while one entry exists. Tokens made from the count alone would clash there.
      if (i % 2 == 0) {
        staged.erase(meta.token);  // fetched at once: the count drops back
      } else {
        kept.push_back(meta);
      }
    }
    // If a token had repeated, one kept file would have replaced another and the map would be
    // smaller than the list.
    EXPECT_EQ(staged.size(), kept.size());
  });
  for (const auto& meta : kept) {
    auto file = shell::take_staged(state, meta.token);
    ASSERT_TRUE(file) << meta.token;
    EXPECT_EQ(std::get<shell::InMemory>(*file).name, meta.name);
  }
}

TEST(Staging, ATokenIsGoodForOneFetch) {
  shell::AppState state;
  auto meta = state.staged.with([](auto& staged) { return shell::stage_pending_file(staged, in_memory("a.pdf", "", "%PDF")); });
  auto first = shell::take_staged(state, meta.token);
  ASSERT_TRUE(first);
  Bytes bytes;
  // The return value is the error text, so an empty string means success and the content is in the
  // second argument.
  EXPECT_EQ(shell::read_pending_file(*first, bytes), "");
  EXPECT_EQ(as_text(bytes), "%PDF");
  EXPECT_FALSE(shell::take_staged(state, meta.token));
  EXPECT_FALSE(shell::take_staged(state, "t0-1"));  // never issued
}

TEST(Staging, FileOnDiskIsReadWhenFetchedAndAGoneFileGivesTheSystemText) {
  TempFolder folder;
  std::string kept = folder.write("kept.pdf", "first version");
  std::string gone = folder.write("gone.pdf", "x");
  shell::AppState state;
  auto metas = state.staged.with([&](auto& staged) {
    // The elements of a braced list are evaluated from left to right, so entry 0 is the kept file
    // and entry 1 the one to be deleted.
    return std::vector{shell::stage_pending_file(staged, shell::OnDisk{kept}), shell::stage_pending_file(staged, shell::OnDisk{gone})};
  });
  EXPECT_EQ(metas[0].name, "kept.pdf");
  EXPECT_EQ(metas[0].dir, folder.path().string());
  folder.write("kept.pdf", "second version");  // read at fetch time, not at staging
  std::filesystem::remove(gone);

  Bytes bytes;
  auto gone_file = shell::take_staged(state, metas[1].token);
  // Taking the entry still works for a deleted file; the loss only shows when the file is read.
  ASSERT_TRUE(gone_file);
  EXPECT_EQ(shell::read_pending_file(*gone_file, bytes), "No such file or directory");
  EXPECT_TRUE(bytes.empty());

  auto kept_file = shell::take_staged(state, metas[0].token);
  ASSERT_TRUE(kept_file);
  EXPECT_EQ(shell::read_pending_file(*kept_file, bytes), "");
  EXPECT_EQ(as_text(bytes), "second version");
}

}  // namespace
