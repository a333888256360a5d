/*
 * Builds the two confirmation requests as plain data; showing them and acting on the answer is
 * left to the caller. Both choose their texts through localized_text and take their buttons from
 * add_buttons, so confirming means closing in either question.
 */
#include "shell/windows/close_questions.h"

#include "shell/localized_text.h"

namespace shell {

namespace {

void add_buttons(AppState& state, fw::MessageRequest& request) {
  request.confirm_label = localized_text(state, "Close", "닫기");
  request.cancel_label = localized_text(state, "Cancel", "취소");
}

// Breaks go between the names only: "a" and "b" give two lines with no empty one after them.
std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

}  // namespace

fw::MessageRequest window_close_question(AppState& state, const std::string& window,
                                         const std::vector<std::string>& dirty_names) {
  fw::MessageRequest request;
  request.parent_window = window;
  // One name gets a sentence without a number. Otherwise the count is put directly before the
  // text, so the English part starts with its own space and the Korean one with its counter: 3
  // gives "3 documents…" and "3개 문서에…".
  request.headline = dirty_names.size() == 1
                         ? localized_text(state, "This document has unsaved changes.", "저장하지 않은 변경 내용이 있습니다.")
                         : std::to_string(dirty_names.size()) +
                               localized_text(state, " documents have unsaved changes.",
                                              "개 문서에 저장하지 않은 변경 내용이 있습니다.");
  request.body = joined_lines(dirty_names) + "\n\n" +
                 localized_text(state, "Closing the window discards them.", "창을 닫으면 변경 내용을 잃습니다.");
  add_buttons(state, request);
  return request;
}

fw::MessageRequest tab_close_question(AppState& state, const std::string& window, const std::string& name) {
  fw::MessageRequest request;
  request.parent_window = window;
  request.headline = name + localized_text(state, ": unsaved changes", ": 저장하지 않은 변경 내용이 있습니다");
  request.body = localized_text(state, "Closing the tab discards them.", "탭을 닫으면 변경 내용을 잃습니다.");
  add_buttons(state, request);
  return request;
}

}  // namespace shell
