#include "mip/remove_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "framework/unique_fd.h"

namespace mip {

namespace {

std::vector<std::string> entry_names(int folder) {
  std::vector<std::string> names;
  int copy = ::dup(folder);  // closedir closes the descriptor it reads
  if (copy < 0) return names;
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    ::close(copy);
    return names;
  }
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  return names;
}

// Removes the entry `name` of the folder open as `parent`. The entry is opened as a folder only
// when it is one and not a link (O_NOFOLLOW), so the walk never leaves the tree.
void remove_entry(int parent, const char* name) {
  if (::unlinkat(parent, name, 0) == 0 || (errno != EISDIR && errno != EPERM)) return;
  fw::UniqueFd folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) return;
  for (const auto& child : entry_names(folder.get())) remove_entry(folder.get(), child.c_str());
  folder.reset();
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

void remove_path(const std::string& path) {
  if (path.empty()) return;
  remove_entry(AT_FDCWD, path.c_str());
}

}  // namespace mip
