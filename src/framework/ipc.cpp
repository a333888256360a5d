/*
 * Works out which command a request names and what arguments it carries, and turns an answer into
 * a status, a content type and bytes. The three reply methods meet in deliver, which lets the
 * first answer through and has it sent on the main thread. One mutex guards the answered flag and
 * the sink together.
 */
#include "framework/ipc.h"
#include "framework/json_text.h"

#include <algorithm>
#include <cctype>

#include "framework/main_thread.h"

namespace fw {

std::optional<FrameworkCommand> framework_command(std::string_view name) {
  if (name == kStartDragging) return FrameworkCommand::StartDragging;
  if (name == kToggleMaximize) return FrameworkCommand::ToggleMaximize;
  return std::nullopt;
}

std::string command_from_path(std::string_view path) {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return std::string(path);
}

// The character after the type must end it: "application/json; charset=utf-8" passes,
// "application/jsonp" does not.
bool is_json_body(std::string_view content_type) {
  constexpr std::string_view kJson = "application/json";
  if (content_type.size() < kJson.size()) return false;
  // Media types are case-insensitive; parameters such as a charset may follow.
  auto same = std::equal(kJson.begin(), kJson.end(), content_type.begin(),
                         [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
  if (!same) return false;
  if (content_type.size() == kJson.size()) return true;
  char next = content_type[kJson.size()];
  return next == ';' || next == ' ' || next == '\t';
}

std::optional<nlohmann::json> json_arguments(const Bytes& body) {
  if (body.empty()) return nlohmann::json::object();
  // With exceptions off, bad syntax comes back as a discarded value. Valid JSON such as [1] is
  // refused too, being no object.
  auto value = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

void IpcResponder::json(const nlohmann::ordered_json& value) {
  auto text = json_text(value);
  deliver(200, "application/json", Bytes(text.begin(), text.end()));
}

void IpcResponder::bytes(Bytes data) { deliver(200, "application/octet-stream", std::move(data)); }

void IpcResponder::fail(const std::string& message) {
  deliver(500, "text/plain; charset=utf-8", Bytes(message.begin(), message.end()));
}

bool IpcResponder::answered() const {
  std::lock_guard lock(mutex_);
  return answered_;
}

void IpcResponder::deliver(int status, std::string content_type, Bytes body) {
  Sink sink;
  {
    // Claiming the answer and taking the sink happen under one lock, so two racing threads cannot
    // both answer. The sink runs after the lock is released, so it may call answered() without a
    // deadlock.
    std::lock_guard lock(mutex_);
    if (answered_) return;
    answered_ = true;
    sink = std::move(sink_);
  }
  if (!sink) return;
  if (on_main_thread()) {
    sink(status, std::move(content_type), std::move(body));
    return;
  }
  post_to_main([sink = std::move(sink), status, ct = std::move(content_type), b = std::move(body)]() mutable {
    sink(status, std::move(ct), std::move(b));
  });
}

}  // namespace fw
