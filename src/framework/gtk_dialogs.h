// The desktop's own dialogs on GTK 3, and the choice made at start-up between them and the
// scripted dialogs of the end-to-end tests.
#pragma once

#include <memory>

#include "framework/dialogs.h"

namespace fw {

class GtkWindowLayer;

class GtkDialogService : public DialogService {
 public:
  explicit GtkDialogService(const GtkWindowLayer& windows) : windows_(windows) {}

  void open_files(const OpenRequest& request, std::function<void(std::optional<std::vector<std::string>>)> done) override;
  void save_file(const SaveRequest& request, std::function<void(std::optional<std::string>)> done) override;
  void message(const MessageRequest& request, std::function<void(bool confirmed)> done) override;
  void print(const PrintRequest& request, std::function<void(std::string error)> done) override;

 private:
  const GtkWindowLayer& windows_;
};

// The scripted dialogs when the environment variable TARVO_SCRIPTED_DIALOGS names a file or a
// folder of answers, else the desktop's.
std::unique_ptr<DialogService> make_dialog_service(const GtkWindowLayer& windows);

}  // namespace fw
