// Files between disk, shell and page: handing files to a tab's page, staging the page's own
// files, and the native Open and Save dialogs.
#include <filesystem>
#include <memory>
#include <utility>

#include "framework/atomic_write.h"
#include "framework/user_folders.h"
#include "framework/dialogs.h"
#include "shell/commands/args.h"
#include "shell/commands/bodies.h"
#include "shell/files/header_names.h"
#include "shell/files/staging.h"
#include "shell/files/utf8_lossy.h"
#include "shell/localized_text.h"
#include "shell/windows/page_recovery.h"

namespace shell::cmd {

namespace {

// The pictures the slides-from-photos flow reads, in both the cases cameras write.
const std::vector<std::string> kPhotoExtensions = {"jpg", "jpeg", "png", "webp", "gif", "bmp", "heic", "heif",
                                                   "avif", "svg", "JPG", "JPEG", "PNG", "HEIC", "HEIF"};

std::vector<FileMeta> stage_all(AppState& state, std::vector<PendingFile> files) {
  return state.staged.with([&](StagedFiles& staged) {
    std::vector<FileMeta> metas;
    for (auto& file : files) metas.push_back(stage_pending_file(staged, std::move(file)));
    return metas;
  });
}

// The files a tab was opened or handed with, taken once; the tab counts as ready from now on.
std::vector<PendingFile> take_pending_files(AppState& state, const std::string& tab_id) {
  return state.tabs.with([&](auto& tabs) {
    auto it = tabs.find(tab_id);
    if (it == tabs.end()) return std::vector<PendingFile>{};
    it->second.ready = true;
    return std::exchange(it->second.pending_files, {});
  });
}

fw::OpenRequest open_request(AppState& state, const std::string& window, bool images) {
  fw::OpenRequest request{window, true, {}};
  if (images) request.filters.push_back({localized_text(state, "Photos", "사진"), kPhotoExtensions});
  return request;
}

bool is_folder(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

}  // namespace

void take_open_files(Shell& shell, fw::IpcCall& call) {
  auto files = take_pending_files(shell.state, call.webview_label);
  call.responder->json(to_json(stage_all(shell.state, std::move(files))));
}

void read_open_file(Shell& shell, fw::IpcCall& call) {
  auto file = take_staged(shell.state, arg_text(call, "token"));
  if (!file) throw CommandError("unknown file");
  fw::Bytes bytes;
  if (auto error = read_pending_file(*file, bytes); !error.empty()) throw CommandError(error);
  // The tab can reopen this file should its page be lost.
  if (const auto* disk = std::get_if<OnDisk>(&*file)) remember_tab_file(shell.state, call.webview_label, disk->path);
  call.responder->bytes(std::move(bytes));
}

void stage_file(Shell& shell, fw::IpcCall& call) {
  arg_body(call);  // a JSON body fails here with "expected bytes"
  InMemory file{header_file_name(call.headers), header_folder(call.headers),
                std::make_shared<const fw::Bytes>(std::move(call.body))};
  auto meta = stage_all(shell.state, {std::move(file)}).front();
  call.responder->json(meta.token);
}

void pick_files(Shell& shell, fw::IpcCall& call) {
  auto request = open_request(shell.state, call.window_label, arg_bool(call, "images"));
  using Chosen = std::optional<std::vector<std::string>>;
  auto chosen = fw::wait_for_dialog<Chosen>([&shell, request](auto done) { shell.layer.dialogs().open_files(request, done); });
  std::vector<PendingFile> files;
  if (chosen)
    for (auto& path : *chosen) files.push_back(OnDisk{std::move(path)});
  call.responder->json(to_json(stage_all(shell.state, std::move(files))));
}

void save_file(Shell& shell, fw::IpcCall& call) {
  const fw::BodyFile& body = arg_body_file(call);
  // The page names the document's own folder; a document without one (or whose folder has gone)
  // is saved from the user's documents folder, not from wherever the program was started.
  std::string folder = header_folder(call.headers);
  fw::SaveRequest request{call.window_label, header_file_name(call.headers), is_folder(folder) ? folder : fw::documents_folder()};
  auto path = fw::wait_for_dialog<std::optional<std::string>>(
      [&shell, request](auto done) { shell.layer.dialogs().save_file(request, done); });
  if (!path) {
    call.responder->json({{"canceled", true}});
    return;
  }
  // Written beside the old file and renamed over it: a failed write keeps the old file. The body
  // arrived in a file of its own and is copied from there, never held in memory.
  if (auto error = fw::atomic_write(*path, fw::FileContent{body.fd.get(), body.size}); !error.empty()) throw CommandError(error);
  remember_tab_file(shell.state, call.webview_label, *path);
  call.responder->json({{"path", utf8_lossy(*path)}});
}

}  // namespace shell::cmd
