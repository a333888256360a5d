// A tab that lost its page (its web process ended, or something else replaced the page) gets the
// workbench page back, with its document's file when the tab has one; the unsaved changes are
// gone with the old page, so the tab stops claiming any.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "framework/dialogs.h"
#include "shell/shell.h"

namespace shell {

// A tab that loses its page again this soon after its document was reopened gets the page
// without the document: a file that takes the page down each time must not do so forever.
inline constexpr std::chrono::seconds kReopenPatience{30};

// How many of its files on disk a tab remembers.
inline constexpr std::size_t kRememberedFiles = 16;

// Notes that the page of `tab_id` read its document from, or saved it to, `path`.
void remember_tab_file(AppState& state, const std::string& tab_id, const std::string& path);

// The file to reopen for a document the page last reported under `name`: the most recent of
// `files` (oldest first) with that name, or, since documents made from pictures and office files
// are named after them with ".pdf", with that stem. None when no file matches.
std::optional<std::string> file_to_reopen(const std::vector<std::string>& files, const std::string& name);

// What the user is told when a tab lost its page, in one sentence, as a notice with one button:
// that the document had to be reopened (or, without a file to reopen it from, closed), and that
// its unsaved changes were lost. Nothing when nothing was lost: no document, or a clean document
// that is back as it was saved.
std::optional<fw::MessageRequest> page_loss_notice(AppState& state, const std::string& window, const std::string& name,
                                                   bool unsaved, bool reopened);

// Reloads the tab's page, hands it its document's file again, clears its unsaved mark and title,
// refreshes its window's strip and tells the user what was lost.
void recover_tab_page(Shell& shell, const std::string& tab_id,
                      std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

}  // namespace shell
