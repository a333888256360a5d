/*
 * Moves whole contents through a descriptor the caller owns, starting at its current offset and
 * leaving it open on failure too.
 */
#include "framework/fd_io.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace fw {

int write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

std::string read_all(int fd, std::vector<std::uint8_t>& out) {
  out.clear();
  struct stat st {};
  // Only a hint: the loop reads until end of file, whatever size was reported.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t chunk[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved before later calls can overwrite errno.
      int error = errno;
      out.clear();
      return g_strerror(error);
    }
    if (n == 0) return {};
    out.insert(out.end(), chunk, chunk + n);
  }
}

}  // namespace fw
