/*
 * Answers dialog requests from a script kept in a queue or a folder. Each request is recorded,
 * takes one answer, checks its type and passes the result to the caller through defer_; a print
 * that goes ahead hands its callback to the print function instead. Queued answers are used before
 * folder ones. An answer without the request's key is used up all the same, so a script must
 * follow the order in which the dialogs appear.
 */
#include "framework/scripted_dialogs.h"
#include "framework/json_text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fw {

namespace {

namespace fs = std::filesystem;

nlohmann::json parse_or_null(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // With exceptions turned off, bad JSON comes back as a discarded value; a file that cannot be
  // opened reads as empty input and ends the same way.
  auto value = nlohmann::json::parse(in, nullptr, false);
  if (value.is_discarded()) {
    std::fprintf(stderr, "dialogs: %s is not JSON\n", path.c_str());
    return nullptr;
  }
  return value;
}

// The oldest answer file of the folder, removed once read.
nlohmann::json take_answer_file(const std::string& folder) {
  std::error_code error;
  std::vector<fs::path> files;
  // With the error argument, a folder that cannot be opened yields no entries instead of throwing.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  if (files.empty()) return nullptr;
  // Names compare as text, not as numbers: "10.json" is taken before "2.json".
  auto first = *std::min_element(files.begin(), files.end());
  auto answer = parse_or_null(first.string());
  fs::remove(first, error);
  // A file with bad JSON or a plain null still counts as one answer: the empty object has no key,
  // so the dialog cancels.
  return answer.is_null() ? nlohmann::json::object() : answer;
}

nlohmann::ordered_json filters_json(const std::vector<FileFilter>& filters) {
  auto array = nlohmann::ordered_json::array();
  for (const auto& f : filters) array.push_back({{"name", f.name}, {"extensions", f.extensions}});
  return array;
}

}  // namespace

ScriptedDialogService::ScriptedDialogService(std::string source, PrintToFile print_to_file, Defer defer)
    : print_to_file_(std::move(print_to_file)), defer_(std::move(defer)) {
  // Calling an empty std::function throws, so a missing defer becomes one that runs the answer at
  // once.
  if (!defer_) defer_ = [](std::function<void()> answer) { answer(); };
  if (source.empty()) return;
  std::error_code error;
  if (fs::is_directory(source, error)) {
    folder_ = std::move(source);
    return;
  }
  auto answers = parse_or_null(source);
  if (answers.is_array())
    for (auto& answer : answers) queue_.push_back(std::move(answer));
}

nlohmann::json ScriptedDialogService::next_answer(const char* key) {
  nlohmann::json answer;
  if (!queue_.empty()) {
    answer = std::move(queue_.front());
    queue_.pop_front();
  } else if (!folder_.empty()) {
    answer = take_answer_file(folder_);
  }
  // A queued answer may be any JSON value, so its type is tested before its keys. For "open",
  // {"save": "/a.pdf"} gives null and is already gone from the queue.
  if (!answer.is_object() || !answer.contains(key)) return nullptr;
  return answer[key];
}

void ScriptedDialogService::record(nlohmann::ordered_json request) {
  if (!folder_.empty()) {
    // The stream closes at the end of this block, so the line is written before an answer is
    // taken. The .log ending keeps the file from being picked as an answer.
    std::ofstream log(fs::path(folder_) / "asked.log", std::ios::app);
    log << json_text(request) << '\n';
  }
  asked_.push_back(std::move(request));
}

void ScriptedDialogService::open_files(const OpenRequest& request,
                                       std::function<void(std::optional<std::vector<std::string>>)> done) {
  record({{"kind", "open"}, {"window", request.parent_window}, {"multiple", request.multiple},
          {"filters", filters_json(request.filters)}});
  auto answer = next_answer("open");
  std::optional<std::vector<std::string>> paths;
  // Null leaves paths unset, which means cancelled; an empty array gives a set but empty list.
  // Items that are not strings are skipped.
  if (answer.is_array()) {
    paths.emplace();
    for (const auto& item : answer)
      if (item.is_string()) paths->push_back(item.get<std::string>());
  }
  defer_([done = std::move(done), paths = std::move(paths)]() mutable { done(std::move(paths)); });
}

void ScriptedDialogService::save_file(const SaveRequest& request, std::function<void(std::optional<std::string>)> done) {
  record({{"kind", "save"}, {"window", request.parent_window}, {"name", request.suggested_name},
          {"folder", request.start_folder}});
  auto answer = next_answer("save");
  std::optional<std::string> path;
  if (answer.is_string()) path = answer.get<std::string>();
  defer_([done = std::move(done), path = std::move(path)]() mutable { done(std::move(path)); });
}

void ScriptedDialogService::message(const MessageRequest& request, std::function<void(bool)> done) {
  record({{"kind", "message"}, {"window", request.parent_window}, {"headline", request.headline},
          {"body", request.body}, {"confirm", request.confirm_label}, {"cancel", request.cancel_label}});
  auto answer = next_answer("message");
  // Only a JSON true confirms; 1 or "yes" counts as cancel.
  bool confirmed = answer.is_boolean() && answer.get<bool>();
  defer_([done = std::move(done), confirmed] { done(confirmed); });
}

void ScriptedDialogService::print(const PrintRequest& request, std::function<void(std::string)> done) {
  record({{"kind", "print"}, {"window", request.parent_window}, {"webview", request.webview}});
  auto answer = next_answer("print");
  // A cancelled print reports an empty text, just as a successful one does.
  if (!answer.is_string() || !print_to_file_) {
    defer_([done = std::move(done)] { done({}); });
    return;
  }
  print_to_file_(request, answer.get<std::string>(), std::move(done));
}

}  // namespace fw
