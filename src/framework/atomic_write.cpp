#include "framework/atomic_write.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "framework/fd_io.h"
#include "framework/unique_fd.h"

namespace fw {

namespace {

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
  std::string prefix = folder_of(target) + "/." + base + ".tmp-" + std::to_string(::getpid()) + "-";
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

}  // namespace

std::string atomic_write(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::string target = resolve_target(path);
  Temporary temporary = create_temporary_beside(target);
  if (!temporary.fd) return g_strerror(temporary.error);

  if (auto mode = existing_mode(target)) ::fchmod(temporary.fd.get(), *mode);
  int error = write_all(temporary.fd.get(), bytes);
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

}  // namespace fw
