// Files handed between disk, the shell and the page: each is staged under a one-time token, the
// page learns its name, folder and token, and fetches its bytes by token once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/app_state.h"

namespace shell {

struct FileMeta {
  std::string name;
  std::string token;
  std::string dir;
};

using StagedFiles = std::map<std::string, PendingFile>;

// {"name", "token", "dir"}, in that order.
nlohmann::ordered_json to_json(const FileMeta& meta);
nlohmann::ordered_json to_json(const std::vector<FileMeta>& metas);

// What the page is told of a file: an in-memory file's own name and folder; for a file on disk
// the path's last component and its parent folder as UTF-8.
FileMeta file_meta(const PendingFile& file, std::string token);

// "t" + the number of staged entries + "-" + nanoseconds since 1970 from `clock_nanos`. The
// stamp never repeats within the process: a clock that has not moved since the last token is
// stepped past it, so a token never replaces another file's entry.
std::string staging_token(std::size_t staged_entries, std::int64_t clock_nanos);
std::int64_t system_clock_nanos();

// Stages one file under a new token. The caller holds the lock of `staged`.
FileMeta stage_pending_file(StagedFiles& staged, PendingFile file);

// Removes the entry of `token`; none when there is no such entry (never issued or already
// fetched).
std::optional<PendingFile> take_staged(AppState& state, const std::string& token);

// The whole content of a staged file: read from disk now, or the bytes held in memory. Answers
// the system's error text, empty on success.
std::string read_pending_file(const PendingFile& file, std::vector<std::uint8_t>& out);

}  // namespace shell
