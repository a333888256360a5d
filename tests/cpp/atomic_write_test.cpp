/*
 * Checks that a write replaces a file completely or leaves the old one untouched, with no
 * temporary file left in the folder. The write tests work in a TempFolder, pass bytes or an open
 * descriptor, and compare the returned text: empty means success, otherwise it is the system's
 * error text. Failures are provoked with a file size limit, bad targets, a read-only folder and a
 * content file that is too short. One test plants leftovers of ended and running processes to see
 * which ones a write removes. The last test covers reading a whole file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <string>
#include <vector>

#include "framework/atomic_write.h"
#include "framework/read_file.h"
#include "framework/request_body.h"
#include "framework/unique_fd.h"
#include "temp_folder.h"

namespace {

// The result only points into text and must not outlive it. A temporary made from a literal lives
// until the end of the full expression, long enough to pass it straight to a call.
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
    // Only the soft limit goes down. With the hard limit unchanged, the destructor may raise the
    // soft one again without special rights.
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
  // 26 bytes are replaced by 3: a write that reused the file without shortening it would leave a
  // tail of the old text.
  std::string target = folder.write("doc.pdf", "old content that is longer");
  EXPECT_EQ(fw::atomic_write(target, bytes_of("new")), "");
  EXPECT_EQ(TempFolder::read(target), "new");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"doc.pdf"});
}

TEST(AtomicWrite, CreatesAMissingFileWithTheUsualPermissions) {
  TempFolder folder;
  // A fixed umask makes the result predictable: 0666 without the bits of 022 is 0644. The umask
  // belongs to the whole process, so the old one is put back after the write.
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
  // Renaming over the link itself would turn it into a plain file and leave real.pdf with the old
  // content.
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
    // 262144 bytes against a limit of 4096 make the write fail partway. The limit covers the write
    // alone: the error is kept outside the scope and compared after it, when test output may grow
    // files again.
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
  // Adding or renaming an entry needs write permission on the folder, so 0555 stops the
  // replacement even though the file itself is writable. The mode is restored afterwards because
  // removing entries needs the same permission.
  EXPECT_EQ(fw::atomic_write(target, bytes_of("new")), "Permission denied");
  ::chmod(folder.path().c_str(), 0755);
  EXPECT_EQ(TempFolder::read(target), "old");
}

fw::UniqueFd file_holding(fw::UniqueFd fd, const std::string& content) {
  EXPECT_EQ(::write(fd.get(), content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::lseek(fd.get(), 0, SEEK_END);  // the write must not depend on where the descriptor stands
  return fd;
}

// Saves arrive in a file of their own, on the disk or in memory, and are copied from there.
TEST(AtomicWrite, CopiesContentFromAFileWhereverThatFileLives) {
  TempFolder folder;
  std::string big(3 * 1024 * 1024 + 5, 'p');
  int error = 0;
  struct Case {
    const char* label;
    fw::UniqueFd fd;
    std::string content;
    std::size_t size;
    std::string expected;
  };
  Case cases[] = {
      {"unnamed file on disk", fw::unnamed_file(folder.path().string(), error), big, big.size(), big},
      {"file in memory", fw::UniqueFd(::memfd_create("body", MFD_CLOEXEC)), "%PDF-1.7 in memory", 18, "%PDF-1.7 in memory"},
      {"only the given length", fw::unnamed_file(folder.path().string(), error), "keep|drop", 4, "keep"},
      {"empty", fw::unnamed_file(folder.path().string(), error), "", 0, ""},
  };
  for (auto& c : cases) {
    std::string target = folder.write("doc.pdf", "old");
    // The write gets only the descriptor's number, so fd must stay alive until the call returns.
    fw::UniqueFd fd = file_holding(std::move(c.fd), c.content);
    EXPECT_EQ(fw::atomic_write(target, fw::FileContent{fd.get(), c.size}), "") << c.label;
    EXPECT_EQ(TempFolder::read(target), c.expected) << c.label;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"doc.pdf"}) << c.label;
  }
}

TEST(AtomicWrite, AContentFileShorterThanItsLengthFailsAndKeepsTheOldFile) {
  TempFolder folder;
  std::string target = folder.write("doc.pdf", "the user's only copy");
  int error = 0;
  fw::UniqueFd fd = file_holding(fw::unnamed_file(folder.path().string(), error), "short");
  // Five bytes stand against a promised 100. Reaching the end early counts as an input/output
  // error, so the short copy does not replace the old file.
  EXPECT_EQ(fw::atomic_write(target, fw::FileContent{fd.get(), 100}), "Input/output error");
  EXPECT_EQ(TempFolder::read(target), "the user's only copy");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"doc.pdf"});
}

// The id of a process that has ended (and been reaped).
pid_t ended_process() {
  // The child leaves through _exit, which skips exit handlers and the output buffers copied from
  // the parent. Without waitpid it would stay a zombie whose id still counts as existing.
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// Leftovers are known by their full name: a dot, a target name that is not empty, .tmp-, the id of
// an ended process, a hyphen and a number. The last .tmp- counts, as .a.tmp-b.pdf shows. The kept
// names miss some part of this or carry the id of a live process.
TEST(AtomicWrite, TemporaryFilesLeftByAWriteThatDiedAreRemovedFromTheFolder) {
  TempFolder folder;
  const std::string dead = std::to_string(ended_process());
  const std::string alive = std::to_string(::getppid());
  const std::string mine = std::to_string(::getpid());
  // Left by a killed save: ours, of an ended process.
  const std::vector<std::string> stale = {
      ".report.pdf.tmp-" + dead + "-0",
      ".other name.pdf.tmp-" + dead + "-17",
      ".a.tmp-b.pdf.tmp-" + dead + "-3",
  };
  // Not ours, or of a write that may still be running.
  const std::vector<std::string> kept = {
      ".report.pdf.tmp-" + alive + "-0",
      ".report.pdf.tmp-" + mine + "-99",
      "report.pdf.tmp-" + dead + "-0",
      ".report.pdf.tmp-" + dead,
      ".report.pdf.tmp-" + dead + "-",
      ".report.pdf.tmp-x" + dead + "-1",
      ".report.pdf.tmp-" + dead + "-1.bak",
      ".tmp-" + dead + "-1",
      "notes.txt",
  };
  for (const auto& name : stale) folder.write(name, "half a save");
  for (const auto& name : kept) folder.write(name, "someone's file");
  std::filesystem::create_directory(folder.file(".dir.pdf.tmp-" + dead + "-4"));  // not a file: kept

  std::string target = folder.write("doc.pdf", "old");
  // Writing doc.pdf also clears the leftovers of other targets in the same folder.
  EXPECT_EQ(fw::atomic_write(target, bytes_of("new")), "");

  auto entries = folder.entries();
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> expected = kept;
  expected.push_back("doc.pdf");
  expected.push_back(".dir.pdf.tmp-" + dead + "-4");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries, expected);
}

TEST(ReadWholeFile, ReadsEverythingOrAnswersTheSystemText) {
  TempFolder folder;
  std::string big(300 * 1024, 'y');
  std::string path = folder.write("big.bin", big);
  std::vector<std::uint8_t> out;
  EXPECT_EQ(fw::read_whole_file(path, out), "");
  EXPECT_EQ(std::string(out.begin(), out.end()), big);
  EXPECT_EQ(fw::read_whole_file(folder.file("none"), out), "No such file or directory");
  // out still held the 300 KiB of the first read, so a failed read must clear it.
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(fw::read_whole_file(folder.path().string(), out), "Is a directory");
}

}  // namespace
