/*
 * Brings a tab back after its page was lost. recover_tab_page first resets the tab's record in one
 * locked step, which also picks the file to reopen and queues it, then loads the page, refreshes
 * title and strip, and last shows a notice if something was lost. The choice of file rests on the
 * short history that remember_tab_file keeps, oldest first.
 */
#include "shell/windows/page_recovery.h"

#include <algorithm>
#include <filesystem>

#include "shell/localized_text.h"
#include "shell/windows/windows.h"

namespace shell {

namespace {

std::string file_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Ignores the ending's case and answers empty for other names: "Scan.PDF" gives "Scan", while
// ".pdf" alone has no stem and gives an empty text.
std::string stem_of_pdf_name(const std::string& name) {
  constexpr std::string_view kPdf = ".pdf";
  if (name.size() <= kPdf.size()) return {};
  std::string ending = name.substr(name.size() - kPdf.size());
  std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
  return ending == kPdf ? name.substr(0, name.size() - kPdf.size()) : std::string();
}

// What recovering one tab needs from its record, taken in one step.
struct Recovery {
  std::string window;
  std::string name;
  bool held_document, unsaved;
  std::optional<std::string> reopen;
};

std::optional<Recovery> reset_tab_record(AppState& state, const std::string& tab_id, std::chrono::steady_clock::time_point now) {
  return state.tabs.with([&](auto& tabs) -> std::optional<Recovery> {
    auto it = tabs.find(tab_id);
    if (it == tabs.end()) return std::nullopt;
    TabRecord& tab = it->second;
    // Copies the unsaved mark before it is cleared below; the notice is worded from this copy.
    Recovery recovery{tab.window_label, tab.name, tab.doc, tab.dirty, std::nullopt};
    // Measured from the last reopening, not the last loss: after one at 0 s, a loss at 20 s gets
    // no file and leaves the time alone, so a loss at 31 s may reopen again.
    bool again_too_soon = tab.reopened_at && now - *tab.reopened_at < kReopenPatience;
    if (tab.doc && !again_too_soon) recovery.reopen = file_to_reopen(tab.disk_files, tab.name);
    if (recovery.reopen) {
      // Goes ahead of files already waiting for this tab.
      tab.pending_files.insert(tab.pending_files.begin(), OnDisk{*recovery.reopen});
      tab.reopened_at = now;
    }
    tab.dirty = false;
    tab.title.clear();
    return recovery;
  });
}

}  // namespace

void remember_tab_file(AppState& state, const std::string& tab_id, const std::string& path) {
  state.tabs.with([&](auto& tabs) {
    auto it = tabs.find(tab_id);
    if (it == tabs.end()) return;
    auto& files = it->second.disk_files;
    // A path already known moves to the end instead of appearing twice, so the last entry is the
    // newest and the first is the one to drop when a 17th arrives.
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
    files.push_back(path);
    if (files.size() > kRememberedFiles) files.erase(files.begin());
  });
}

std::optional<std::string> file_to_reopen(const std::vector<std::string>& files, const std::string& name) {
  if (name.empty()) return std::nullopt;
  std::string stem = stem_of_pdf_name(name);
  // Both tests run on each path before an older one is looked at, so a newer stem match beats an
  // older exact one: for "a.pdf", the list "/x/a.pdf", "/x/a.png" gives "/x/a.png".
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    std::string candidate = file_name(*it);
    if (candidate == name) return *it;
    if (!stem.empty() && std::filesystem::path(candidate).stem().string() == stem) return *it;
  }
  return std::nullopt;
}

std::optional<fw::MessageRequest> page_loss_notice(AppState& state, const std::string& window, const std::string& name,
                                                   bool unsaved, bool reopened) {
  if (reopened && !unsaved) return std::nullopt;
  std::string english = (name.empty() ? std::string("The document") : name);
  std::string korean = (name.empty() ? std::string() : name + " ") + "문서를 ";
  if (reopened) {
    english += " had to be reopened, and its unsaved changes were lost.";
    korean += "다시 열어야 해서 저장하지 않은 변경 내용을 잃었습니다.";
  } else if (unsaved) {
    english += " had to be closed, and its unsaved changes were lost.";
    korean += "닫아야 해서 저장하지 않은 변경 내용을 잃었습니다.";
  } else {
    english += " had to be closed.";
    korean += "닫아야 했습니다.";
  }
  fw::MessageRequest notice;
  notice.parent_window = window;
  notice.headline = localized_text(state, english, korean);
  notice.confirm_label = localized_text(state, "OK", "확인");
  return notice;
}

void recover_tab_page(Shell& shell, const std::string& tab_id, std::chrono::steady_clock::time_point now) {
  auto recovery = reset_tab_record(shell.state, tab_id, now);
  if (!recovery) return;
  shell.layer.load_page(tab_id, shell.page_url);
  // A tab in the background leaves its window's title alone, since that title belongs to the shown
  // tab.
  if (active_tab_id(shell, recovery->window) == tab_id && shell.layer.has_window(recovery->window))
    shell.layer.set_title(recovery->window, kDefaultTitle);
  push_tab_list(shell, recovery->window);
  if (!recovery->held_document) return;
  auto notice = page_loss_notice(shell.state, recovery->window, recovery->name, recovery->unsaved, recovery->reopen.has_value());
  if (notice) shell.layer.dialogs().message(*notice, [](bool) {});
}

}  // namespace shell
