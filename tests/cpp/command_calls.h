// Calls of the program's commands as a page would make them, with their answers, for tests.
#pragma once

#include <glib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "framework/ipc.h"
#include "framework/main_thread.h"
#include "framework/request_body.h"
#include "shell/commands/dispatch.h"

namespace test {

struct Answer {
  int status = 0;  // 0 while unanswered
  std::string content_type;
  std::string body;
  nlohmann::json json() const { return nlohmann::json::parse(body); }
};

inline std::shared_ptr<fw::IpcResponder> responder_into(const std::shared_ptr<Answer>& answer) {
  return std::make_shared<fw::IpcResponder>([answer](int status, std::string type, fw::Bytes body) {
    answer->status = status;
    answer->content_type = std::move(type);
    answer->body.assign(body.begin(), body.end());
  });
}

inline fw::IpcCall json_call(const std::string& command, nlohmann::json args, const std::string& webview = "t2",
                             const std::string& window = "w1") {
  fw::IpcCall call;
  call.command = command;
  call.args = std::move(args);
  call.webview_label = webview;
  call.window_label = window;
  return call;
}

inline fw::IpcCall bytes_call(const std::string& command, const std::string& body, std::map<std::string, std::string> headers,
                              const std::string& webview = "t2", const std::string& window = "w1") {
  fw::IpcCall call = json_call(command, nullptr, webview, window);
  call.is_json = false;
  call.args = nlohmann::json::object();
  call.body.assign(body.begin(), body.end());
  call.headers = std::move(headers);
  return call;
}

// A raw body as the transport hands it to a command that takes its body in a file.
inline fw::IpcCall file_body_call(const std::string& command, const std::string& body,
                                  std::map<std::string, std::string> headers, const std::string& webview = "t2",
                                  const std::string& window = "w1") {
  fw::IpcCall call = bytes_call(command, "", std::move(headers), webview, window);
  int error = 0;
  auto file = std::make_shared<fw::BodyFile>();
  file->fd = fw::unnamed_file(g_get_tmp_dir(), error);
  if (::write(file->fd.get(), body.data(), body.size()) != static_cast<ssize_t>(body.size())) return call;
  file->size = body.size();
  call.body_file = std::move(file);
  return call;
}

// Dispatches `call` and runs the main loop on this thread (marked as the main thread) until the
// call is answered, so asynchronous commands can hand dialogs to it. Fails after five seconds.
inline Answer run_command(shell::Shell& shell, fw::IpcCall call) {
  fw::mark_main_thread();
  auto answer = std::make_shared<Answer>();
  call.responder = responder_into(answer);
  if (!shell::dispatch_command(shell, std::move(call))) return {};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (answer->status == 0 && std::chrono::steady_clock::now() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return *answer;
}

}  // namespace test
