// Receiving a request's body from its stream without blocking the main loop, up to a limit: into
// memory, holding one copy of it, or into an unnamed temporary file as it arrives. A large body
// may come in several requests (slices); one receiver takes them all in order.
#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "framework/ipc.h"
#include "framework/unique_fd.h"

namespace fw {

// The largest body a page may send in one call. A larger one is refused with an answer instead
// of being allowed to exhaust the process's memory.
inline constexpr std::size_t kMaxRequestBody = std::size_t{2} << 30;

// The failure text of a body longer than `limit` bytes.
std::string body_too_large(std::size_t limit);

// A plain decimal header value: the length a request declares for its body, the offset of a
// slice. None when the header is absent or not such a number; a number too large for the machine
// reads as the largest size.
std::optional<std::size_t> header_size(const std::map<std::string, std::string>& headers, const std::string& name);

// The length a request declares for its body: "content-length", else "x-length" (the engine
// passes no content length to scheme handlers, so the page's bridge declares it itself).
std::optional<std::size_t> declared_body_length(const std::map<std::string, std::string>& headers);

class BodyReceiver : public std::enable_shared_from_this<BodyReceiver> {
 public:
  // A body of at most `limit` bytes (never more than kMaxRequestBody), kept in memory in pieces that are released as they are
  // joined at the end, so little more than one copy of it is ever held.
  static std::shared_ptr<BodyReceiver> into_memory(std::size_t limit);
  // A body of at most `limit` bytes, written as it arrives to a new unnamed file in `folder`
  // (nothing is left behind if the process dies). Null, with the failure text in `error`, when
  // no file can be made there.
  static std::shared_ptr<BodyReceiver> into_file(std::size_t limit, const std::string& folder, std::string& error);

  ~BodyReceiver();

  // Reads `stream` to its end after everything received before. `done` is called once, on the
  // thread that runs the stream's main context, with the failure text, or empty. A body that
  // grows past the limit fails without reading further.
  void read_async(GInputStream* stream, std::function<void(std::string error)> done);
  std::size_t received() const { return received_; }

  // Hands the whole body to `call` (its `body`, or its `body_file`). Answers the failure text,
  // empty on success.
  std::string finish_into(IpcCall& call);

 private:
  struct Memory;
  struct File;
  struct Read;
  BodyReceiver(std::size_t limit, std::unique_ptr<Memory> memory, std::unique_ptr<File> file);
  static void on_read(GObject* source, GAsyncResult* result, gpointer data);
  static void read_next(std::unique_ptr<Read> read);

  std::size_t limit_;
  std::size_t received_ = 0;
  std::unique_ptr<Memory> memory_;
  std::unique_ptr<File> file_;
};

// A new, empty file in `folder` that has no name: it disappears with its last descriptor.
// Answers the system's error number on failure.
UniqueFd unnamed_file(const std::string& folder, int& error);

}  // namespace fw
