// What a page reports of its document and asks of its window: title and tab strip, showing a
// tab, window buttons, printing and scrolling in step with other windows.
#include "framework/dialogs.h"
#include "framework/json_text.h"
#include "shell/commands/args.h"
#include "shell/commands/bodies.h"
#include "shell/windows/windows.h"

namespace shell::cmd {

namespace {

struct DocStateReport {
  bool doc = false;
  bool dirty = false;
  std::string title;
  std::optional<std::string> name;
};

// Keeps the report in the tab's record; answers the tab's window, none without a record.
std::optional<std::string> record_doc_state(AppState& state, const std::string& tab_id, const DocStateReport& report) {
  return state.tabs.with([&](auto& tabs) -> std::optional<std::string> {
    auto it = tabs.find(tab_id);
    if (it == tabs.end()) return std::nullopt;
    TabRecord& tab = it->second;
    tab.doc = tab.doc || report.doc;  // a tab that once held a document keeps holding one
    tab.dirty = report.dirty;
    tab.title = report.title;
    // An empty name while a document is open is a page between documents: the strip keeps
    // the last name it showed.
    if (report.name && (!report.name->empty() || !tab.doc)) tab.name = *report.name;
    return tab.window_label;
  });
}

std::vector<std::string> shown_tabs_of_other_windows(AppState& state, const std::string& window) {
  return state.windows.with([&](auto& windows) {
    std::vector<std::string> shown;
    for (const auto& [label, record] : windows)
      if (label != window && !record.active_tab.empty()) shown.push_back(record.active_tab);
    return shown;
  });
}

}  // namespace

void doc_state(Shell& shell, fw::IpcCall& call) {
  DocStateReport report{arg_bool(call, "doc"), arg_bool(call, "dirty"), arg_text(call, "title"),
                        arg_text_or_null(call, "name")};
  if (auto window = record_doc_state(shell.state, call.webview_label, report)) {
    if (active_tab_id(shell, *window) == call.webview_label) shell.layer.set_title(*window, report.title);
    push_tab_list(shell, *window);
  }
  call.responder->json(nullptr);
}

void tab_select(Shell& shell, fw::IpcCall& call) {
  select_tab(shell, arg_text(call, "id"), true);
  call.responder->json(nullptr);
}

void sync_scroll(Shell& shell, fw::IpcCall& call) {
  // Passed on unread as a JSON string: the receiving page parses it.
  std::string message = fw::json_text(arg_text(call, "msg"));
  for (const auto& tab : shown_tabs_of_other_windows(shell.state, call.window_label))
    shell.layer.call_page_function(tab, "__tarvoSync", message);
  call.responder->json(nullptr);
}

void win_control(Shell& shell, fw::IpcCall& call) {
  std::string action = arg_text(call, "action");
  const std::string& window = call.window_label;
  if (action == "close") {
    shell.layer.close(window);  // a close request: unsaved changes are asked about first
  } else if (action == "min") {
    shell.layer.minimize(window);
  } else if (action == "max") {
    shell.layer.toggle_maximize(window);
  }
  call.responder->json(nullptr);
}

void print_page(Shell& shell, fw::IpcCall& call) {
  // Answered when the print dialog is cancelled or the printing has ended.
  shell.layer.dialogs().print({call.webview_label, call.window_label}, [responder = call.responder](std::string error) {
    if (error.empty()) {
      responder->json(nullptr);
    } else {
      responder->fail(error);
    }
  });
}

}  // namespace shell::cmd
