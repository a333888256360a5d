#include "framework/read_file.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>

#include "framework/unique_fd.h"

namespace fw {

std::string read_whole_file(const std::string& path, std::vector<std::uint8_t>& out) {
  out.clear();
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return g_strerror(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t chunk[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      out.clear();
      return g_strerror(error);
    }
    if (n == 0) return {};
    out.insert(out.end(), chunk, chunk + n);
  }
}

}  // namespace fw
