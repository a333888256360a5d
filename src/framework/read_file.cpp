/*
 * Opens the file and has read_all fill `out`, which is cleared first so a failed open leaves it
 * empty.
 */
#include "framework/read_file.h"

#include <fcntl.h>
#include <glib.h>

#include "framework/fd_io.h"
#include "framework/unique_fd.h"

namespace fw {

std::string read_whole_file(const std::string& path, std::vector<std::uint8_t>& out) {
  out.clear();
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return g_strerror(errno);
  return read_all(fd.get(), out);
}

}  // namespace fw
