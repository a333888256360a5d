// Native dialogs: choosing files to open, a file to save, a yes/no question, and the print
// dialog of a tab's page. The shell reaches them through the window layer; start-up chooses the
// desktop's dialogs or, for tests, dialogs answered from a script.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/main_thread.h"

namespace fw {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot, matched as written
};

struct OpenRequest {
  std::string parent_window;  // label; the dialog is modal to it when it exists
  bool multiple = true;
  std::vector<FileFilter> filters;  // none: every file
};

struct SaveRequest {
  std::string parent_window;
  std::string suggested_name;
  std::string start_folder;  // empty: the dialog's own default
};

struct MessageRequest {
  std::string parent_window;  // empty: not tied to a window
  std::string headline;
  std::string body;
  std::string confirm_label;
  std::string cancel_label;  // empty: a notice with the confirm button alone
};

struct PrintRequest {
  std::string webview;  // label of the web view whose page is printed
  std::string parent_window;
};

// Every method is called on the main thread, returns at once and calls `done` exactly once,
// later, on the main thread.
class DialogService {
 public:
  virtual ~DialogService() = default;
  // The chosen local paths in the dialog's order; none when cancelled.
  virtual void open_files(const OpenRequest& request, std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
  // The chosen path; none when cancelled.
  virtual void save_file(const SaveRequest& request, std::function<void(std::optional<std::string>)> done) = 0;
  // True when the confirm button was chosen.
  virtual void message(const MessageRequest& request, std::function<void(bool confirmed)> done) = 0;
  // Empty when the page was printed or the user cancelled, else the failure's text.
  virtual void print(const PrintRequest& request, std::function<void(std::string error)> done) = 0;
};

// From a worker thread: starts a dialog on the main thread and waits for its answer. Throws
// ClosedChannel when the main loop dropped the dialog unanswered (the program is ending).
template <class Answer, class Start>
Answer wait_for_dialog(Start&& start) {
  auto reply = std::make_shared<std::promise<Answer>>();
  auto answer = reply->get_future();
  post_to_main([reply, start = std::forward<Start>(start)]() mutable {
    // The promise is kept alive by `done` until the dialog answers; dropping both breaks it.
    start([reply](Answer value) { reply->set_value(std::move(value)); });
  });
  try {
    return answer.get();
  } catch (const std::future_error&) {
    throw ClosedChannel();
  }
}

}  // namespace fw
