// The protection helper process: started when a request needs it, greeted, asked by numbered
// JSON lines, stopped on demand. Every outcome reaches the caller as a reply object.
#pragma once

#include <memory>

#include "framework/unique_fd.h"
#include "mip/child_process.h"
#include "mip/helper_output.h"

namespace mip {

struct Mip;

struct HelperProcess {
  std::shared_ptr<PendingReplies> pending;
  ChildProcess child;
  fw::UniqueFd input;  // the helper's standard input; dropping it is the helper's end of input
};

// Sends `request` with the next id and waits for its reply, starting a helper first when none
// is running. Blocks the calling thread, without a time limit once the request is written.
Json ask_helper(Mip& mip, Json request);

// As ask_helper, but only a helper that runs now is asked; none is ever started for it.
Json ask_running_helper(Mip& mip, Json request);

// Whether the slot holds a helper whose process and output have not ended.
bool helper_running(Mip& mip);

// Takes the helper out of its slot and kills it; waits for a start in progress. Requests still
// waiting get "The protection helper stopped." once its output closes.
void stop_helper(Mip& mip);

}  // namespace mip
