// Dialogs answered from a script instead of a person, so that end-to-end tests never wait on a
// real dialog. Chosen at start-up when TARVO_SCRIPTED_DIALOGS names a file or a folder.
//
// Answers are JSON objects, taken in turn by whichever dialog comes next:
//   {"open": ["/path/a.pdf", …]}  or {"open": null}   the Open dialog; null cancels
//   {"save": "/path/out.pdf"}     or {"save": null}   the Save dialog
//   {"message": true}             or {"message": false}  confirm or cancel
//   {"print": "/path/out.pdf"}    or {"print": null}  print the page to that PDF file
// A missing key or an empty queue cancels. A file holds a JSON array of answers, read once; a
// folder holds one answer per *.json file, taken in name order and deleted when used, so a test
// can add answers while the program runs. With a folder, every dialog asked for is written as a
// line of JSON to "asked.log" in it.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/dialogs.h"

namespace fw {

class ScriptedDialogService : public DialogService {
 public:
  // Prints a page to a PDF file without a dialog; answers the failure text, empty on success.
  using PrintToFile = std::function<void(const PrintRequest&, const std::string& pdf_path, std::function<void(std::string)> done)>;

  // Runs an answer; the program queues it on the main loop, as a real dialog answers later.
  // Without one, answers come before the request returns.
  using Defer = std::function<void(std::function<void()>)>;

  // `source`: a file or folder as described above; empty for answers pushed by the caller only.
  explicit ScriptedDialogService(std::string source = {}, PrintToFile print_to_file = nullptr, Defer defer = nullptr);

  void push(nlohmann::json answer) { queue_.push_back(std::move(answer)); }
  // Every request so far, as written to "asked.log".
  const std::vector<nlohmann::ordered_json>& asked() const { return asked_; }

  void open_files(const OpenRequest& request, std::function<void(std::optional<std::vector<std::string>>)> done) override;
  void save_file(const SaveRequest& request, std::function<void(std::optional<std::string>)> done) override;
  void message(const MessageRequest& request, std::function<void(bool confirmed)> done) override;
  void print(const PrintRequest& request, std::function<void(std::string error)> done) override;

 private:
  // The next answer's value under `key`; null when there is none.
  nlohmann::json next_answer(const char* key);
  void record(nlohmann::ordered_json request);

  std::string folder_;
  std::deque<nlohmann::json> queue_;
  std::vector<nlohmann::ordered_json> asked_;
  PrintToFile print_to_file_;
  Defer defer_;
};

}  // namespace fw
