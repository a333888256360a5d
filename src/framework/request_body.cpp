#include "framework/request_body.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/gobject_ptr.h"

namespace fw {
namespace {

// Large enough that a big body takes few turns of the main loop, small enough that what is held
// beside the body stays modest.
constexpr std::size_t kPiece = std::size_t{8} << 20;

constexpr const char* kNoMemory = "the request body does not fit in memory";

// A piece of a body in memory of its own, mapped and unmapped directly: the allocator could keep
// freed pieces for later, and a large body would then stay resident twice while it is joined.
class Piece {
 public:
  Piece() {
    void* p = ::mmap(nullptr, kPiece, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    data_ = p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
  }
  ~Piece() {
    if (data_) ::munmap(data_, kPiece);
  }
  Piece(const Piece&) = delete;
  Piece& operator=(const Piece&) = delete;

  bool ok() const { return data_ != nullptr; }
  std::span<std::uint8_t> room() { return {data_ + filled_, kPiece - filled_}; }
  void commit(std::size_t n) { filled_ += n; }
  std::span<const std::uint8_t> content() const { return {data_, filled_}; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t filled_ = 0;
};

}  // namespace

// Where the arriving bytes go. `room` answers space for the next read (empty on failure, with
// `error` set); `commit` takes the bytes just read into it.
struct BodyReceiver::Memory {
  std::vector<std::unique_ptr<Piece>> pieces;
  std::string error;

  std::span<std::uint8_t> room() {
    if (pieces.empty() || pieces.back()->room().empty()) {
      auto piece = std::make_unique<Piece>();
      if (!piece->ok()) {
        error = kNoMemory;
        return {};
      }
      pieces.push_back(std::move(piece));
    }
    return pieces.back()->room();
  }
  bool commit(std::size_t n) {
    pieces.back()->commit(n);
    return true;
  }
  // The whole body as one block; each piece is released as soon as it has been copied.
  std::optional<Bytes> join(std::size_t total) {
    Bytes out;
    try {
      out.reserve(total);
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
    for (auto& piece : pieces) {
      auto content = piece->content();
      out.insert(out.end(), content.begin(), content.end());
      piece.reset();
    }
    pieces.clear();
    return out;
  }
};

struct BodyReceiver::File {
  UniqueFd fd;
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kPiece);
  std::string error;

  std::span<std::uint8_t> room() { return buffer; }
  bool commit(std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
      ssize_t w = ::write(fd.get(), buffer.data() + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        error = std::string("the request body could not be stored: ") + g_strerror(errno);
        return false;
      }
      done += static_cast<std::size_t>(w);
    }
    return true;
  }
};

struct BodyReceiver::Read {
  std::shared_ptr<BodyReceiver> receiver;
  GObjectPtr<GInputStream> stream;
  std::function<void(std::string)> done;
};

BodyReceiver::BodyReceiver(std::size_t limit, std::unique_ptr<Memory> memory, std::unique_ptr<File> file)
    : limit_(std::min(limit, kMaxRequestBody)), memory_(std::move(memory)), file_(std::move(file)) {}

BodyReceiver::~BodyReceiver() = default;

std::shared_ptr<BodyReceiver> BodyReceiver::into_memory(std::size_t limit) {
  return std::shared_ptr<BodyReceiver>(new BodyReceiver(limit, std::make_unique<Memory>(), nullptr));
}

std::shared_ptr<BodyReceiver> BodyReceiver::into_file(std::size_t limit, const std::string& folder, std::string& error) {
  int code = 0;
  auto file = std::make_unique<File>();
  file->fd = unnamed_file(folder, code);
  if (!file->fd) {
    error = std::string("the request body could not be stored: ") + g_strerror(code);
    return nullptr;
  }
  return std::shared_ptr<BodyReceiver>(new BodyReceiver(limit, nullptr, std::move(file)));
}

void BodyReceiver::read_async(GInputStream* stream, std::function<void(std::string error)> done) {
  // The read keeps its receiver alive until it ends.
  read_next(std::unique_ptr<Read>(new Read{shared_from_this(), GObjectPtr<GInputStream>::ref(stream), std::move(done)}));
}

void BodyReceiver::read_next(std::unique_ptr<Read> read) {
  BodyReceiver& receiver = *read->receiver;
  auto room = receiver.memory_ ? receiver.memory_->room() : receiver.file_->room();
  if (room.empty()) {
    read->done(receiver.memory_->error);
    return;
  }
  // One byte past the limit is enough to tell that a body is too large.
  std::size_t want = std::min(room.size(), receiver.limit_ - receiver.received_ + 1);
  auto* raw = read.release();
  g_input_stream_read_async(raw->stream.get(), room.data(), want, G_PRIORITY_DEFAULT, nullptr, &BodyReceiver::on_read, raw);
}

void BodyReceiver::on_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Read> read(static_cast<Read*>(data));
  BodyReceiver& receiver = *read->receiver;
  GError* error = nullptr;
  gssize count = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
  if (count < 0) {
    std::string message = std::string("the request body could not be read: ") + (error ? error->message : "unknown error");
    if (error) g_error_free(error);
    read->done(message);
    return;
  }
  if (count == 0) {
    read->done({});
    return;
  }
  receiver.received_ += static_cast<std::size_t>(count);
  if (receiver.received_ > receiver.limit_) {
    read->done(body_too_large(receiver.limit_));
    return;
  }
  bool kept = receiver.memory_ ? receiver.memory_->commit(static_cast<std::size_t>(count))
                               : receiver.file_->commit(static_cast<std::size_t>(count));
  if (!kept) {
    read->done(receiver.file_->error);
    return;
  }
  read_next(std::move(read));
}

std::string BodyReceiver::finish_into(IpcCall& call) {
  if (file_) {
    auto body = std::make_shared<BodyFile>();
    body->fd = std::move(file_->fd);
    body->size = received_;
    call.body_file = std::move(body);
    return {};
  }
  auto joined = memory_->join(received_);
  if (!joined) return kNoMemory;
  call.body = std::move(*joined);
  return {};
}

std::string body_too_large(std::size_t limit) {
  return "the request body is larger than " + std::to_string(limit) + " bytes";
}

std::optional<std::size_t> header_size(const std::map<std::string, std::string>& headers, const std::string& name) {
  auto it = headers.find(name);
  if (it == headers.end()) return std::nullopt;
  const std::string& text = it->second;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  std::size_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) return SIZE_MAX;
  return value;
}

std::optional<std::size_t> declared_body_length(const std::map<std::string, std::string>& headers) {
  if (auto length = header_size(headers, "content-length")) return length;
  return header_size(headers, "x-length");
}

UniqueFd unnamed_file(const std::string& folder, int& error) {
  error = 0;
  UniqueFd fd(::open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600));
  if (fd) return fd;
  if (errno == ENOENT || errno == EACCES || errno == ENOTDIR) {
    error = errno;
    return fd;
  }
  // Some file systems have no unnamed files: a named one, removed at once, does the same.
  std::string pattern = folder + "/.tarvo-body-XXXXXX";
  fd = UniqueFd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!fd) {
    error = errno;
    return fd;
  }
  ::unlink(pattern.c_str());
  return fd;
}

}  // namespace fw
