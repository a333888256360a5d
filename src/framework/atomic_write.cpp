#include "framework/atomic_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/fd_io.h"
#include "framework/unique_fd.h"

namespace fw {

namespace {

// Copies the first `content.size` bytes of a file, in the kernel where it can.
int copy_all(int fd, FileContent content) {
  off_t offset = 0;
  std::size_t left = content.size;
  while (left > 0) {
    ssize_t n = ::copy_file_range(content.fd, &offset, fd, nullptr, left, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) break;
    if (n < 0) return errno;
    if (n == 0) return EIO;  // the source is shorter than it said
    left -= static_cast<std::size_t>(n);
  }
  // Between file systems that cannot copy to each other: through a buffer.
  std::vector<std::uint8_t> buffer(left > 0 ? std::size_t{1} << 20 : 0);
  while (left > 0) {
    ssize_t n = ::pread(content.fd, buffer.data(), std::min(buffer.size(), left), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    if (int error = write_all(fd, {buffer.data(), static_cast<std::size_t>(n)}); error != 0) return error;
    offset += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// The file a write to `path` must replace: the file a symbolic link names, else the path itself.
std::string resolve_target(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

// The permission bits of an existing regular file; none when there is no such file.
std::optional<mode_t> existing_mode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st.st_mode & 07777;
}

std::string folder_of(const std::string& path) {
  std::filesystem::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

constexpr std::string_view kTemporaryMark = ".tmp-";

// The process that made a temporary file of ours, from its name "." + target name + ".tmp-" +
// process id + "-" + sequence number; none for any other name.
std::optional<pid_t> temporary_owner(std::string_view name) {
  auto digits = [](std::string_view text) {
    return !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (name.size() < 2 || name.front() != '.') return std::nullopt;
  auto dash = name.rfind('-');
  if (dash == std::string_view::npos || dash < kTemporaryMark.size() || !digits(name.substr(dash + 1))) return std::nullopt;
  // The mark ends before the dash, with the process id between them.
  auto mark = name.rfind(kTemporaryMark, dash - kTemporaryMark.size());
  if (mark == std::string_view::npos || mark < 2) return std::nullopt;
  auto pid = name.substr(mark + kTemporaryMark.size(), dash - mark - kTemporaryMark.size());
  if (!digits(pid)) return std::nullopt;
  return static_cast<pid_t>(std::stol(std::string(pid)));
}

bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// A save killed midway leaves its temporary file behind, hidden in the user's folder. Ours are
// known by their pattern; one is removed only when it is a regular file of this user and its
// process has ended, so a write still running in another instance keeps its file.
void remove_stale_temporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    auto owner = temporary_owner(entry->d_name);
    if (!owner || *owner == ::getpid() || !process_gone(*owner)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

struct Temporary {
  std::string path;
  UniqueFd fd;
  int error = 0;
};

// A new, empty file beside `target`. Created with mode 0666 so that the umask applies as it
// does to any new file; the rename would otherwise leave a new save readable only by its owner.
Temporary create_temporary_beside(const std::string& target) {
  static std::atomic<unsigned> sequence{0};
  std::string base = std::filesystem::path(target).filename().string();
  if (base.size() > 200) base.resize(200);  // room for the suffix within the name length limit
  std::string prefix = folder_of(target) + "/." + base + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = prefix + std::to_string(sequence.fetch_add(1));
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return {candidate, UniqueFd(fd), 0};
    if (errno != EEXIST) return {{}, UniqueFd(), errno};
  }
  return {{}, UniqueFd(), EEXIST};
}

void sync_folder(const std::string& folder) {
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());  // makes the rename durable; its failure does not undo the write
}

// Writes the content through `write` into a temporary file beside the target and renames it over
// the target; `write` answers the system's error number, 0 on success.
std::string write_replacing(const std::string& path, const std::function<int(int fd)>& write) {
  std::string target = resolve_target(path);
  remove_stale_temporaries(folder_of(target));
  Temporary temporary = create_temporary_beside(target);
  if (!temporary.fd) return g_strerror(temporary.error);

  if (auto mode = existing_mode(target)) ::fchmod(temporary.fd.get(), *mode);
  int error = write(temporary.fd.get());
  if (error == 0 && ::fsync(temporary.fd.get()) != 0) error = errno;
  if (int close_error = temporary.fd.close_checked(); error == 0) error = close_error;
  if (error == 0 && ::rename(temporary.path.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.path.c_str());
    return g_strerror(error);
  }
  sync_folder(folder_of(target));
  return {};
}

}  // namespace

std::string atomic_write(const std::string& path, std::span<const std::uint8_t> bytes) {
  return write_replacing(path, [bytes](int fd) { return write_all(fd, bytes); });
}

std::string atomic_write(const std::string& path, FileContent content) {
  return write_replacing(path, [content](int fd) { return copy_all(fd, content); });
}

}  // namespace fw
