// The helper's side of the line protocol as we read it: reply lines routed by id to the
// requests that wait for them.
#pragma once

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/unique_fd.h"

namespace mip {

using Json = nlohmann::json;

// The requests that wait for a reply, shared by the requests and the output reader.
struct PendingReplies {
  std::mutex mutex;
  std::map<std::uint64_t, std::promise<Json>> waiting;  // each a one-shot reply channel
  bool closed = false;  // the helper's output has ended; nothing more will be answered
};

// The client's own failure: {"ok": false, "code": "error", "error": text}.
Json mip_failure_reply(const std::string& text);
inline constexpr const char* kHelperStopped = "The protection helper stopped.";

struct ReplyLine {
  std::uint64_t id;
  Json value;
};

// One line of output without its line end: white space around it dropped, then read as JSON.
// None when it is not JSON, or not an object with an "id" that is a non-negative integer (no
// fraction, no exponent, at most 2^64 - 1).
std::optional<ReplyLine> parse_reply_line(std::string_view line);

// The output reader's body: reads lines until the output ends, a read fails or a line is not
// valid UTF-8. The first id-0 line goes to `hello`; other ids answer their waiting request. At
// the end, a hello not yet delivered becomes the failure "the helper stopped", and every waiting
// request gets "The protection helper stopped.".
void read_helper_output(fw::UniqueFd output, std::promise<Json> hello, std::shared_ptr<PendingReplies> pending);

}  // namespace mip
