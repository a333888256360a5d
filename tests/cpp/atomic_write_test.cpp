#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/atomic_write.h"
#include "framework/read_file.h"
#include "temp_folder.h"

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Limits the size of files this process may write, as a full disk would, for one scope. Writes
// beyond it fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_;
};

TEST(AtomicWrite, ReplacesTheContentAndLeavesNothingBehind) {
  TempFolder folder;
  std::string target = folder.write("doc.pdf", "old content that is longer");
  EXPECT_EQ(fw::atomic_write(target, bytes_of("new")), "");
  EXPECT_EQ(TempFolder::read(target), "new");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"doc.pdf"});
}

TEST(AtomicWrite, CreatesAMissingFileWithTheUsualPermissions) {
  TempFolder folder;
  mode_t mask = ::umask(022);
  std::string target = folder.file("new.pdf");
  EXPECT_EQ(fw::atomic_write(target, bytes_of("%PDF-1.7")), "");
  ::umask(mask);
  EXPECT_EQ(TempFolder::read(target), "%PDF-1.7");
  EXPECT_EQ(mode_of(target), 0644u);
}

TEST(AtomicWrite, KeepsThePermissionsOfTheReplacedFile) {
  TempFolder folder;
  std::string target = folder.write("private.pdf", "old");
  ::chmod(target.c_str(), 0600);
  EXPECT_EQ(fw::atomic_write(target, bytes_of("new")), "");
  EXPECT_EQ(mode_of(target), 0600u);
}

TEST(AtomicWrite, WritesThroughASymbolicLink) {
  TempFolder folder;
  std::string real = folder.write("real.pdf", "old");
  std::string link = folder.file("link.pdf");
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  EXPECT_EQ(fw::atomic_write(link, bytes_of("new")), "");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(TempFolder::read(real), "new");
}

// A disk that fills up in the middle of the write must not cost the user the old file.
TEST(AtomicWrite, AFailedWriteLeavesTheOldFileIntactAndRemovesTheTemporaryFile) {
  TempFolder folder;
  std::string target = folder.write("doc.pdf", "the user's only copy");
  std::string big(256 * 1024, 'x');
  std::string error;
  {
    FileSizeLimit limit(4096);
    error = fw::atomic_write(target, bytes_of(big));
  }
  EXPECT_EQ(error, "File too large");
  EXPECT_EQ(TempFolder::read(target), "the user's only copy");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"doc.pdf"});
}

TEST(AtomicWrite, FailuresAnswerTheSystemText) {
  TempFolder folder;
  std::string sub = folder.file("sub");
  std::filesystem::create_directory(sub);
  struct Case {
    const char* label;
    std::string target;
    std::string error;
  };
  const Case cases[] = {
      {"missing folder", folder.file("missing/doc.pdf"), "No such file or directory"},
      {"target is a folder", sub, "Is a directory"},
      {"name too long", folder.file(std::string(300, 'a')), "File name too long"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fw::atomic_write(c.target, bytes_of("x")), c.error) << c.label;
  }
  EXPECT_TRUE(std::filesystem::is_directory(sub));
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"sub"});
}

TEST(AtomicWrite, AReadOnlyFolderRefusesAndKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
  TempFolder folder;
  std::string target = folder.write("doc.pdf", "old");
  ::chmod(folder.path().c_str(), 0555);
  EXPECT_EQ(fw::atomic_write(target, bytes_of("new")), "Permission denied");
  ::chmod(folder.path().c_str(), 0755);
  EXPECT_EQ(TempFolder::read(target), "old");
}

TEST(ReadWholeFile, ReadsEverythingOrAnswersTheSystemText) {
  TempFolder folder;
  std::string big(300 * 1024, 'y');
  std::string path = folder.write("big.bin", big);
  std::vector<std::uint8_t> out;
  EXPECT_EQ(fw::read_whole_file(path, out), "");
  EXPECT_EQ(std::string(out.begin(), out.end()), big);
  EXPECT_EQ(fw::read_whole_file(folder.file("none"), out), "No such file or directory");
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(fw::read_whole_file(folder.path().string(), out), "Is a directory");
}

}  // namespace
