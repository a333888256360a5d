#include <gtest/gtest.h>

#include <gio/gio.h>

#include <chrono>
#include <thread>

#include "framework/ipc.h"
#include "framework/request_body.h"

namespace {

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

TEST(IpcRequest, TheCommandIsThePathWithoutItsSlash) {
  EXPECT_EQ(fw::command_from_path("/tab_list"), "tab_list");
  EXPECT_EQ(fw::command_from_path("/window:start_dragging"), "window:start_dragging");
  EXPECT_EQ(fw::command_from_path("/"), "");
  EXPECT_EQ(fw::command_from_path(""), "");
  EXPECT_EQ(fw::command_from_path("/a/b"), "a/b");
}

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
  EXPECT_TRUE(fw::json_arguments({})->empty());
}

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
  responder.fail("unknown file");
  responder.json(nullptr);
  responder.bytes({1, 2});
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  g_main_context_release(nullptr);
  EXPECT_TRUE(responder.answered());
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(status, 500);
  EXPECT_EQ(body, "unknown file");
}

// Reads a whole in-memory stream through the body reader, turning the main loop until it is done.
struct BodyResult {
  std::optional<fw::Bytes> body;
  std::string error;
};

BodyResult read_all(const fw::Bytes& content, std::size_t limit) {
  GInputStream* stream = g_memory_input_stream_new_from_data(content.data(), static_cast<gssize>(content.size()), nullptr);
  bool done = false;
  BodyResult result;
  fw::read_body_async(stream, limit, [&](std::optional<fw::Bytes> body, std::string error) {
    result = {std::move(body), std::move(error)};
    done = true;
  });
  g_object_unref(stream);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, TRUE);
  EXPECT_TRUE(done);
  return result;
}

fw::Bytes pattern(std::size_t size) {
  fw::Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131 + 7) & 0xff);
  return bytes;
}

TEST(RequestBody, BodiesUpToTheLimitArriveByteForByte) {
  const std::size_t mib = std::size_t{1} << 20;
  struct Case {
    std::size_t size, limit;
  };
  // Empty, small, exactly the limit, and bodies that span several reads.
  const Case cases[] = {{0, 100}, {1, 100}, {100, 100}, {mib, mib}, {3 * mib + 7, 8 * mib}, {mib + 1, mib + 1}};
  for (const auto& c : cases) {
    auto content = pattern(c.size);
    auto result = read_all(content, c.limit);
    ASSERT_TRUE(result.body) << c.size << ": " << result.error;
    EXPECT_TRUE(*result.body == content) << c.size;
  }
}

TEST(RequestBody, ALargerBodyIsRefusedWithATextInsteadOfBeingHeld) {
  const std::size_t mib = std::size_t{1} << 20;
  struct Case {
    std::size_t size, limit;
  };
  const Case cases[] = {{101, 100}, {mib + 1, mib}, {5 * mib, 2 * mib + 3}, {1, 0}};
  for (const auto& c : cases) {
    auto result = read_all(pattern(c.size), c.limit);
    EXPECT_FALSE(result.body) << c.size;
    EXPECT_EQ(result.error, "the request body is larger than " + std::to_string(c.limit) + " bytes");
  }
}

}  // namespace
