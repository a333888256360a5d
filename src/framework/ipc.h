// One call from a page to the native side, and the one-shot answer to it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/unique_fd.h"

namespace fw {

using Bytes = std::vector<std::uint8_t>;

// Answers a page's call exactly once; later answers are ignored. Safe to use from any thread:
// the answer is delivered on the main thread.
class IpcResponder {
 public:
  using Sink = std::function<void(int status, std::string content_type, Bytes body)>;
  explicit IpcResponder(Sink sink) : sink_(std::move(sink)) {}

  void json(const nlohmann::ordered_json& value);
  void bytes(Bytes data);
  void fail(const std::string& message);
  bool answered() const;

 private:
  void deliver(int status, std::string content_type, Bytes body);
  mutable std::mutex mutex_;
  Sink sink_;
  bool answered_ = false;
};

// A raw body kept in a file of its own instead of memory, read from its start.
struct BodyFile {
  UniqueFd fd;
  std::size_t size = 0;
};

struct IpcCall {
  std::string command;
  // A JSON body carries named arguments; any other body is raw bytes with x-… headers, in
  // memory or, for the commands that write it to disk, in a file.
  bool is_json = true;
  nlohmann::json args = nlohmann::json::object();
  Bytes body;
  std::shared_ptr<BodyFile> body_file;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string webview_label;
  std::string window_label;
  std::string origin;
  std::shared_ptr<IpcResponder> responder;
};

// Returns false when the command is not one of the program's; the transport then refuses it.
using CommandHandler = std::function<bool(IpcCall&&)>;

// True for the commands whose raw body goes to a file as it arrives rather than into memory.
using BodyInFile = std::function<bool(const std::string& command)>;

// Decides, before any of the program's code runs, whether a page may call a command.
using AccessCheck = std::function<bool(const std::string& command, const std::string& window,
                                       const std::string& webview, const std::string& origin)>;

// The one answer every call gets that the access policy does not allow.
inline constexpr const char* kRefusal = "not allowed";

// The framework's own commands a page may call: moving its window from a drag region, and the
// maximize toggle of a double click there.
enum class FrameworkCommand { StartDragging, ToggleMaximize };
inline constexpr const char* kStartDragging = "window:start_dragging";
inline constexpr const char* kToggleMaximize = "window:toggle_maximize";
std::optional<FrameworkCommand> framework_command(std::string_view name);

// The command named by a request path ("/tab_list" -> "tab_list").
std::string command_from_path(std::string_view path);

// Whether a request's content type says its body holds named arguments as JSON.
bool is_json_body(std::string_view content_type);

// The named arguments of a JSON body: an object, or nothing when the body is not one. An empty
// body means no arguments.
std::optional<nlohmann::json> json_arguments(const Bytes& body);

}  // namespace fw
