/*
 * Turns the helper's output stream into answers for the threads that wait on it. One reader splits
 * the stream into lines, parses each and fulfils the promise filed under its id, with id 0
 * standing for the greeting. The table of promises is shared with the requesting side under its
 * mutex; when reading stops, it is marked closed and whatever still waits is answered with a
 * failure.
 */
#include "mip/helper_output.h"

#include <unistd.h>

#include <cerrno>
#include <limits>

#include "shell/files/utf8_lossy.h"

namespace mip {

namespace {

constexpr std::size_t kReadBuffer = 8 * 1024;

std::string_view trim_line(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  auto first = line.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(kSpace) - first + 1);
}

// The parser stores integers too large for 64 bits as floating-point numbers, so 2^64 gives no id,
// just as 1.0 gives none.
std::optional<std::uint64_t> reply_id(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto it = value.find("id");
  if (it == value.end()) return std::nullopt;
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(it->get<std::int64_t>());
  return std::nullopt;  // negative, or written with a fraction or an exponent
}

// Reads the output one line at a time; a last piece without a line end is a line too.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // False at the end of the output or on a read error.
  bool next(std::string& line) {
    for (;;) {
      // One read may bring several lines, so the buffer is served first: "a\nb\nc" gives "a\n",
      // then "b\n", while "c" stays until more arrives or the output ends.
      if (auto end = buffered_.find('\n'); end != std::string::npos) {
        line = buffered_.substr(0, end + 1);
        buffered_.erase(0, end + 1);
        return true;
      }
      char chunk[kReadBuffer];
      ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // At the end of the output the unfinished piece is handed out once; after a read error it
        // is dropped.
        if (buffered_.empty() || n < 0) return false;
        line = std::move(buffered_);
        buffered_.clear();
        return true;
      }
      buffered_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buffered_;
};

void answer_waiting(PendingReplies& pending, ReplyLine reply) {
  std::lock_guard lock(pending.mutex);
  auto it = pending.waiting.find(reply.id);
  if (it == pending.waiting.end()) return;  // nobody waits for it (any more)
  // A promise takes one value only, so its entry goes at once: a second reply with the same id
  // finds nothing instead of throwing.
  it->second.set_value(std::move(reply.value));
  pending.waiting.erase(it);
}

void close_pending(PendingReplies& pending) {
  std::lock_guard lock(pending.mutex);
  // Set under the mutex that a request holds while it checks `closed` and files its promise, so a
  // request is either answered here or sees the end itself.
  pending.closed = true;
  for (auto& [id, channel] : pending.waiting) channel.set_value(mip_failure_reply(kHelperStopped));
  pending.waiting.clear();
}

}  // namespace

Json mip_failure_reply(const std::string& text) { return {{"ok", false}, {"code", "error"}, {"error", text}}; }

std::optional<ReplyLine> parse_reply_line(std::string_view line) {
  auto value = Json::parse(trim_line(line), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  auto id = reply_id(value);
  if (!id) return std::nullopt;
  return ReplyLine{*id, std::move(value)};
}

void read_helper_output(fw::UniqueFd output, std::promise<Json> hello, std::shared_ptr<PendingReplies> pending) {
  bool greeted = false;
  LineReader reader(output.get());
  std::string line;
  while (reader.next(line)) {
    if (!shell::is_utf8(line)) break;
    auto reply = parse_reply_line(line);
    if (!reply) continue;
    if (reply->id != 0) {
      answer_waiting(*pending, std::move(*reply));
    } else if (!greeted) {
      greeted = true;
      hello.set_value(std::move(reply->value));
    }
  }
  // Closed first, so that a helper still writing gets a broken pipe instead of blocking on a full
  // one.
  output.reset();
  if (!greeted) hello.set_value(mip_failure_reply("the helper stopped"));
  close_pending(*pending);
}

}  // namespace mip
