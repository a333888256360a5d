/*
 * Builds ids from the wall clock and the process id, with one atomic shared by all threads.
 */
#include "mip/unique_id.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace mip {

namespace {

std::uint64_t nanoseconds_since_1970() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return ns > 0 ? static_cast<std::uint64_t>(ns) : 0;
}

}  // namespace

std::string unique_id() {
  static std::atomic<std::uint64_t> last{0};
  std::uint64_t now = nanoseconds_since_1970();
  std::uint64_t previous = last.load();
  std::uint64_t next;
  do {
    // With 100 handed out last and a clock set back to 90, this gives 101. A failed exchange
    // reloads previous, so the maximum is taken again.
    next = std::max(now, previous + 1);
  } while (!last.compare_exchange_weak(previous, next));
  return std::to_string(next) + std::to_string(::getpid());
}

}  // namespace mip
