// A child program whose standard input and output are pipes to us and whose standard error is
// discarded. Platform plumbing only: what is said over the pipes is the line protocol's business.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "framework/unique_fd.h"

namespace mip {

class ChildProcess {
 public:
  ChildProcess() = default;
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A child still running is killed: nothing outlives the value that owns it.
  ~ChildProcess() { kill(); }

  // Whether the process has not ended yet; never blocks. An ended child is reaped here.
  bool running();
  // Kills the process if it has not been reaped; it is then reaped on a thread of its own, so
  // the caller never waits for it. Errors are ignored.
  void kill();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;  // -1 once reaped or handed to the reaper
};

struct Launched {
  ChildProcess child;
  fw::UniqueFd input;   // write end of the child's standard input
  fw::UniqueFd output;  // read end of the child's standard output
  std::string error;    // the system's error text when the launch failed
};

// Starts `program` with `args` as its argument vector (never through a shell), inheriting the
// environment and the working folder. Only the two pipes and /dev/null as standard error reach
// the child; every other descriptor of ours stays behind, and signals we ignore are reset.
Launched launch_piped(const std::string& program, const std::vector<std::string>& args);

// Makes a write to a pipe whose reader died fail with EPIPE instead of ending the program.
void ignore_broken_pipes();

}  // namespace mip
