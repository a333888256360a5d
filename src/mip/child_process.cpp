#include "mip/child_process.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <utility>

extern char** environ;

namespace mip {

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    kill();
    pid_ = std::exchange(other.pid_, -1);
  }
  return *this;
}

bool ChildProcess::running() {
  if (pid_ <= 0) return false;
  pid_t r = ::waitpid(pid_, nullptr, WNOHANG);
  if (r == 0) return true;
  if (r < 0 && errno == EINTR) return true;
  pid_ = -1;  // ended and reaped (or not ours to wait for any more)
  return false;
}

void ChildProcess::kill() {
  pid_t pid = std::exchange(pid_, -1);
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  // The pid stays ours until it is reaped, so no other process can be hit by a later kill.
  auto reap = [pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  };
  try {
    std::thread(reap).detach();
  } catch (const std::system_error&) {
    reap();  // a killed process ends at once
  }
}

namespace {

struct SpawnActions {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnActions() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnActions() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

std::string system_error(int error) { return g_strerror(error); }

}  // namespace

Launched launch_piped(const std::string& program, const std::vector<std::string>& args) {
  Launched launched;
  int to_child[2], from_child[2];
  // Close-on-exec: no other child of ours may hold these ends, or the helper would never see
  // its input end, and we would never see its output end.
  if (::pipe2(to_child, O_CLOEXEC) != 0) {
    launched.error = system_error(errno);
    return launched;
  }
  fw::UniqueFd child_in(to_child[0]), our_in(to_child[1]);
  if (::pipe2(from_child, O_CLOEXEC) != 0) {
    launched.error = system_error(errno);
    return launched;
  }
  fw::UniqueFd our_out(from_child[0]), child_out(from_child[1]);

  SpawnActions spawn;
  posix_spawn_file_actions_adddup2(&spawn.actions, child_in.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&spawn.actions, child_out.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&spawn.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&spawn.actions, STDERR_FILENO + 1);
  // The child starts with default signal handling and nothing blocked, whatever this thread has.
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&spawn.attributes, &defaults);
  posix_spawnattr_setsigmask(&spawn.attributes, &none);
  posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  int error = ::posix_spawn(&pid, program.c_str(), &spawn.actions, &spawn.attributes, argv.data(), environ);
  if (error != 0) {
    launched.error = system_error(error);
    return launched;
  }
  launched.child = ChildProcess(pid);
  launched.input = std::move(our_in);
  launched.output = std::move(our_out);
  return launched;
}

void ignore_broken_pipes() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace mip
