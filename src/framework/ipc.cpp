#include "framework/ipc.h"

#include "framework/main_thread.h"

namespace fw {

void IpcResponder::json(const nlohmann::ordered_json& value) {
  auto text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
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
