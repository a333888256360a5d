// One call from a page to the native side, and the one-shot answer to it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

struct IpcCall {
  std::string command;
  // A JSON body carries named arguments; any other body is raw bytes with x-… headers.
  bool is_json = true;
  nlohmann::json args = nlohmann::json::object();
  Bytes body;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string webview_label;
  std::string window_label;
  std::string origin;
  std::shared_ptr<IpcResponder> responder;
};

// Returns false when the command is not one of the program's; the transport then refuses it.
using CommandHandler = std::function<bool(IpcCall&&)>;

}  // namespace fw
