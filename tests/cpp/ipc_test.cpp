/*
 * Checks the request side of the IPC layer: how a content type, a path, arguments and length
 * headers are read, that a call is answered once, and how a body is received into memory or into a
 * file. Bodies come from GLib input streams and are read asynchronously, so the helpers turn the
 * main context until the reader calls back. Contents follow a computed byte pattern, which lets a
 * test check a piece at any offset without a reference copy. The large body tests also measure
 * peak memory while a thread feeds the body through a pipe.
 */
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <gio/gunixinputstream.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "framework/ipc.h"
#include "framework/request_body.h"
#include "peak_memory.h"
#include "temp_folder.h"

namespace {

// The type is compared whole and without regard to case, and parameters after a semicolon are
// ignored. The jsonp and jso rows rule out a mere prefix match in either direction.
TEST(IpcRequest, JsonBodiesAreKnownByTheirContentType) {
  struct Case {
    const char* type;
    bool json;
  };
  const Case cases[] = {
      {"application/json", true},
      {"application/json; charset=utf-8", true},
      {"Application/JSON", true},
      {"application/jsonp", false},
      {"application/octet-stream", false},
      {"text/plain;charset=UTF-8", false},
      {"", false},
      {"application/jso", false},
  };
  for (const auto& c : cases) EXPECT_EQ(fw::is_json_body(c.type), c.json) << c.type;
}

// Only the leading slash goes; later ones stay part of the command.
TEST(IpcRequest, TheCommandIsThePathWithoutItsSlash) {
  EXPECT_EQ(fw::command_from_path("/tab_list"), "tab_list");
  EXPECT_EQ(fw::command_from_path("/window:start_dragging"), "window:start_dragging");
  EXPECT_EQ(fw::command_from_path("/"), "");
  EXPECT_EQ(fw::command_from_path(""), "");
  EXPECT_EQ(fw::command_from_path("/a/b"), "a/b");
}

// An empty body counts as a call without arguments. Any other body must be one complete JSON
// object in valid UTF-8, so arrays, null, trailing text and a stray FF byte are refused.
TEST(IpcRequest, ArgumentsMustBeAJsonObject) {
  auto bytes = [](std::string_view s) { return fw::Bytes(s.begin(), s.end()); };
  struct Case {
    const char* body;
    bool accepted;
  };
  const Case cases[] = {
      {"", true},           {"{}", true},  {R"({"id":"t2","to":1})", true},
      {"[]", false},        {"null", false}, {"\"t2\"", false},
      {"{", false},         {"{\"a\":1}x", false}, {"\xff\xfe{}", false},
      {R"({"name":"\xff"})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(fw::json_arguments(bytes(c.body)).has_value(), c.accepted) << c.body;
  EXPECT_EQ((*fw::json_arguments(bytes(R"({"id":"t2"})")))["id"], "t2");
  // The result holds a value here, an empty object, which differs from the nullopt of a refused
  // body.
  EXPECT_TRUE(fw::json_arguments({})->empty());
}

// Names must match exactly: a trailing slash or a missing prefix gives no framework command.
TEST(IpcRequest, FrameworkCommandsByName) {
  EXPECT_EQ(fw::framework_command("window:start_dragging"), fw::FrameworkCommand::StartDragging);
  EXPECT_EQ(fw::framework_command("window:toggle_maximize"), fw::FrameworkCommand::ToggleMaximize);
  for (const char* other : {"window:close", "start_dragging", "tab_list", "", "window:start_dragging/"})
    EXPECT_FALSE(fw::framework_command(other)) << other;
}

TEST(IpcResponder, AnswersOnceWhateverComesLater) {
  int answers = 0;
  int status = 0;
  std::string body;
  fw::IpcResponder responder([&](int s, std::string, fw::Bytes b) {
    ++answers;
    status = s;
    body.assign(b.begin(), b.end());
  });
  // Without the main thread marked, delivery goes through the default main context.
  ASSERT_TRUE(g_main_context_acquire(nullptr));
  // The first answer wins, so the two after it must leave no trace in status or body.
  responder.fail("unknown file");
  responder.json(nullptr);
  responder.bytes({1, 2});
  // Runs everything that is queued, so a second delivery would be counted before the checks below.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  g_main_context_release(nullptr);
  EXPECT_TRUE(responder.answered());
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(status, 500);
  EXPECT_EQ(body, "unknown file");
}

// Turns the main loop until `done` is set, or fails after a minute.
void turn_until(const bool& done) {
  // The loop sleeps until a source is ready instead of spinning, and looks at the deadline after
  // each turn.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, TRUE);
  EXPECT_TRUE(done);
}

// Reads one stream into a receiver; answers the failure text, empty on success.
std::string receive(fw::BodyReceiver& receiver, GInputStream* stream) {
  // The callback holds both locals by reference, so this function has to wait here until it has
  // run.
  bool done = false;
  std::string failure;
  receiver.read_async(stream, [&](std::string error) {
    failure = std::move(error);
    done = true;
  });
  turn_until(done);
  return failure;
}

// GLib does not copy the data, so content must outlive the stream. The caller owns the stream and
// has to unref it.
GInputStream* memory_stream(const fw::Bytes& content) {
  return g_memory_input_stream_new_from_data(content.data(), static_cast<gssize>(content.size()), nullptr);
}

// Byte i is (i * 131 + 7) mod 256, so the series starts 7, 138, 13. With from the series goes on
// at that offset: pattern(5, 20) equals the last five bytes of pattern(25).
fw::Bytes pattern(std::size_t size, std::size_t from = 0) {
  fw::Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(((from + i) * 131 + 7) & 0xff);
  return bytes;
}

// Compares in place, because building a second large body would itself add to the measured peak
// memory.
bool is_pattern(const std::uint8_t* data, std::size_t size, std::size_t from = 0) {
  for (std::size_t i = 0; i < size; ++i)
    if (data[i] != static_cast<std::uint8_t>(((from + i) * 131 + 7) & 0xff)) return false;
  return true;
}

// The whole content of a body file.
std::string content_of(const fw::BodyFile& file) {
  // pread takes its own offset, so the result does not depend on where writing left the file
  // position.
  std::string out(file.size, '\0');
  EXPECT_EQ(::pread(file.fd.get(), out.data(), out.size(), 0), static_cast<ssize_t>(out.size()));
  return out;
}

TEST(RequestBody, BodiesUpToTheLimitArriveByteForByteInMemoryAndInAFile) {
  const std::size_t mib = std::size_t{1} << 20;
  TempFolder folder;
  struct Case {
    std::size_t size, limit;
  };
  // Empty, small, exactly the limit, and bodies that span several reads.
  const Case cases[] = {{0, 100}, {1, 100}, {100, 100}, {mib, mib}, {9 * mib + 7, 16 * mib}, {mib + 1, mib + 1}};
  for (const auto& c : cases) {
    auto content = pattern(c.size);
    auto in_memory = fw::BodyReceiver::into_memory(c.limit);
    std::string error;
    auto in_file = fw::BodyReceiver::into_file(c.limit, folder.path().string(), error);
    ASSERT_TRUE(in_file) << error;
    // Both receivers get the same content through a fresh stream each, as a stream can be read to
    // its end only once.
    for (auto* receiver : {in_memory.get(), in_file.get()}) {
      GInputStream* stream = memory_stream(content);
      EXPECT_EQ(receive(*receiver, stream), "") << c.size;
      g_object_unref(stream);
      EXPECT_EQ(receiver->received(), c.size);
      fw::IpcCall call;
      EXPECT_EQ(receiver->finish_into(call), "");
      // The call carries the body in one place only: in body, or in body_file with body left
      // empty.
      if (receiver == in_memory.get()) {
        EXPECT_TRUE(call.body == content) << c.size;
        EXPECT_FALSE(call.body_file);
      } else {
        ASSERT_TRUE(call.body_file);
        EXPECT_EQ(content_of(*call.body_file), std::string(content.begin(), content.end())) << c.size;
        EXPECT_TRUE(call.body.empty());
      }
    }
  }
  // Nothing with a name is left in the folder, even while bodies are held there.
  EXPECT_TRUE(folder.entries().empty());
}

TEST(RequestBody, ABodyInSlicesIsJoinedInOrder) {
  auto receiver = fw::BodyReceiver::into_memory(25);
  // Three reads into one receiver are joined: 10 + 10 + 5 bytes, exactly the limit of 25. Each
  // slice goes on with the pattern where the last one ended, so a wrong order would show.
  for (std::size_t from : {0, 10, 20}) {
    auto slice = pattern(from == 20 ? 5 : 10, from);
    GInputStream* stream = memory_stream(slice);
    EXPECT_EQ(receive(*receiver, stream), "");
    g_object_unref(stream);
  }
  fw::IpcCall call;
  EXPECT_EQ(receiver->finish_into(call), "");
  EXPECT_TRUE(call.body == pattern(25));
  // A slice that goes past the declared length is refused.
  auto short_one = fw::BodyReceiver::into_memory(15);
  // The limit holds for the sum of the slices: the first 10 bytes fit into 15, the second 10 would
  // make 20.
  for (std::string expected : {"", "the request body is larger than 15 bytes"}) {
    auto slice = pattern(10);
    GInputStream* stream = memory_stream(slice);
    EXPECT_EQ(receive(*short_one, stream), expected);
    g_object_unref(stream);
  }
}

TEST(RequestBody, ALargerBodyIsRefusedWithATextInsteadOfBeingHeld) {
  const std::size_t mib = std::size_t{1} << 20;
  struct Case {
    std::size_t size, limit;
  };
  // One byte too many is enough, also with a limit of 0. The row with 2 MiB + 3 puts the limit off
  // any round boundary.
  const Case cases[] = {{101, 100}, {mib + 1, mib}, {5 * mib, 2 * mib + 3}, {1, 0}};
  for (const auto& c : cases) {
    auto content = pattern(c.size);
    auto receiver = fw::BodyReceiver::into_memory(c.limit);
    GInputStream* stream = memory_stream(content);
    EXPECT_EQ(receive(*receiver, stream), "the request body is larger than " + std::to_string(c.limit) + " bytes");
    g_object_unref(stream);
  }
  TempFolder folder;
  std::string error;
  // The folder must exist beforehand. If the file cannot be made, no receiver comes back and the
  // reason is in error.
  EXPECT_FALSE(fw::BodyReceiver::into_file(10, folder.file("missing"), error));
  EXPECT_EQ(error, "the request body could not be stored: No such file or directory");
}

// A body that arrives through a pipe from a writer that holds no more than one small piece of it
// at a time, as the engine's stream hands it over.
class PipedBody {
 public:
  explicit PipedBody(std::size_t size) {
    ::signal(SIGPIPE, SIG_IGN);  // a reader that stops early ends the writer with an error instead
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    // TRUE hands the read end to the stream, which closes it when it is released.
    stream_ = g_unix_input_stream_new(fds[0], TRUE);
    // The write end is copied into the lambda, since fds is gone when the constructor returns and
    // the thread runs on.
    writer_ = std::thread([fd = fds[1], size] {
      std::size_t sent = 0;
      while (sent < size) {
        // Each piece starts at sent, so after a partial write the pattern goes on at the right
        // byte. Pieces are 64 KiB at most, which keeps the writer's own memory out of the
        // measurement.
        auto piece = pattern(std::min<std::size_t>(1 << 16, size - sent), sent);
        ssize_t w = ::write(fd, piece.data(), piece.size());
        if (w <= 0) break;
        sent += static_cast<std::size_t>(w);
      }
      ::close(fd);
    });
  }
  // The order matters: a writer blocked on a full pipe would keep join waiting if the read end
  // were still open.
  ~PipedBody() {
    g_object_unref(stream_);  // closes the read end, so a writer cut off early ends too
    writer_.join();
  }
  GInputStream* stream() const { return stream_; }

 private:
  GInputStream* stream_;
  std::thread writer_;
};

// A size just past a power of two: a buffer that doubles as it grows holds almost twice the body.
constexpr std::size_t kLargeBody = (std::size_t{128} << 20) + (std::size_t{3} << 20);

// The body has 131 MiB, and 24 more are allowed. A buffer that grows by doubling would reach 256
// MiB, and a full copy in finish_into would need 262, so either one fails the test.
TEST(RequestBody, ALargeBodyInMemoryIsHeldOnceWhileItArrives) {
  PipedBody piped(kLargeBody);
  PeakMemory peak;
  auto receiver = fw::BodyReceiver::into_memory(fw::kMaxRequestBody);
  EXPECT_EQ(receive(*receiver, piped.stream()), "");
  fw::IpcCall call;
  EXPECT_EQ(receiver->finish_into(call), "");
  EXPECT_EQ(call.body.size(), kLargeBody);
  EXPECT_TRUE(is_pattern(call.body.data(), call.body.size()));
  const double size_mib = static_cast<double>(kLargeBody) / (1 << 20);
  EXPECT_LT(peak.growth_mib(), size_mib + 24) << "the body is " << size_mib << " MiB";
}

// The bound is the same 24 MiB, but without the body's size, so the data has to go to disk as it
// arrives.
TEST(RequestBody, ALargeBodyBoundForDiskIsNeverHeldInMemory) {
  TempFolder folder;
  PipedBody piped(kLargeBody);
  PeakMemory peak;
  std::string error;
  auto receiver = fw::BodyReceiver::into_file(fw::kMaxRequestBody, folder.path().string(), error);
  ASSERT_TRUE(receiver) << error;
  EXPECT_EQ(receive(*receiver, piped.stream()), "");
  fw::IpcCall call;
  EXPECT_EQ(receiver->finish_into(call), "");
  // Measured before head and tail are allocated, so that reading the file back does not count.
  EXPECT_LT(peak.growth_mib(), 24);
  ASSERT_TRUE(call.body_file);
  EXPECT_EQ(call.body_file->size, kLargeBody);
  // Only the first and the last MiB are compared; the size check above covers the length between
  // them.
  std::vector<std::uint8_t> head(1 << 20), tail(1 << 20);
  ASSERT_EQ(::pread(call.body_file->fd.get(), head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(::pread(call.body_file->fd.get(), tail.data(), tail.size(), static_cast<off_t>(kLargeBody - tail.size())),
            static_cast<ssize_t>(tail.size()));
  EXPECT_TRUE(is_pattern(head.data(), head.size()));
  EXPECT_TRUE(is_pattern(tail.data(), tail.size(), kLargeBody - tail.size()));
}

// Only plain digits count, so signs, spaces and trailing letters give no length. Content-length
// wins over x-length when both are there. A number too large for size_t becomes SIZE_MAX instead
// of wrapping to a small value that would pass a limit.
TEST(RequestBody, SizesAreReadFromPlainDecimalHeaders) {
  struct Case {
    std::map<std::string, std::string> headers;
    std::optional<std::size_t> length;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{{"content-length", "12"}}, 12},
      {{{"x-length", "3000000000"}}, 3000000000},
      {{{"content-length", "5"}, {"x-length", "9"}}, 5},
      {{{"x-length", "99999999999999999999999"}}, SIZE_MAX},
      {{{"x-length", ""}}, std::nullopt},
      {{{"x-length", "-1"}}, std::nullopt},
      {{{"x-length", "12abc"}}, std::nullopt},
      {{{"x-length", " 12"}}, std::nullopt},
      {{{"x-length", "+12"}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(fw::declared_body_length(c.headers), c.length);
  EXPECT_EQ(fw::header_size({{"x-offset", "8388608"}}, "x-offset"), 8388608u);
}

}  // namespace
