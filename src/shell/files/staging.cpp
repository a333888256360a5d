/*
 * Holds files in a map keyed by token until they are taken. Staging makes a token from the map's
 * size and a process-wide stamp, describes the file, then moves it into the map. Taking removes
 * the entry under the lock of the staged files, so of two callers with the same token only one
 * gets the file. Reading is a separate step on a file already taken.
 */
#include "shell/files/staging.h"

#include <atomic>
#include <chrono>
#include <filesystem>

#include "framework/read_file.h"
#include "shell/files/utf8_lossy.h"

namespace shell {

namespace {

// The last stamp handed out; every new one is larger.
std::atomic<std::int64_t> last_stamp{-1};

std::int64_t next_stamp(std::int64_t clock_nanos) {
  std::int64_t wanted = clock_nanos < 0 ? 0 : clock_nanos;
  std::int64_t last = last_stamp.load();
  std::int64_t stamp;
  do {
    // A failed exchange reloads `last`, so the retry starts from the newest stamp. Two threads
    // that both read clock 100 after stamp 90 get 100 and 101.
    stamp = wanted > last ? wanted : last + 1;
  } while (!last_stamp.compare_exchange_weak(last, stamp));
  return stamp;
}

}  // namespace

nlohmann::ordered_json to_json(const FileMeta& meta) {
  nlohmann::ordered_json json;
  json["name"] = meta.name;
  json["token"] = meta.token;
  json["dir"] = meta.dir;
  return json;
}

nlohmann::ordered_json to_json(const std::vector<FileMeta>& metas) {
  auto array = nlohmann::ordered_json::array();
  for (const auto& meta : metas) array.push_back(to_json(meta));
  return array;
}

FileMeta file_meta(const PendingFile& file, std::string token) {
  if (const auto* mem = std::get_if<InMemory>(&file)) return {mem->name, std::move(token), mem->dir};
  std::filesystem::path path(std::get<OnDisk>(file).path);
  std::string name = path.filename().string();
  // The root has no parent; std::filesystem would answer the root itself.
  std::string dir = path.has_relative_path() ? path.parent_path().string() : std::string();
  return {utf8_lossy(name), std::move(token), utf8_lossy(dir)};
}

std::int64_t system_clock_nanos() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
}

std::string staging_token(std::size_t staged_entries, std::int64_t clock_nanos) {
  return "t" + std::to_string(staged_entries) + "-" + std::to_string(next_stamp(clock_nanos));
}

FileMeta stage_pending_file(StagedFiles& staged, PendingFile file) {
  std::string token = staging_token(staged.size(), system_clock_nanos());
  // The description is taken before the file is moved into the map; afterwards its name and path
  // would be gone.
  FileMeta meta = file_meta(file, token);
  staged.insert_or_assign(token, std::move(file));
  return meta;
}

std::optional<PendingFile> take_staged(AppState& state, const std::string& token) {
  return state.staged.with([&](StagedFiles& staged) -> std::optional<PendingFile> {
    // extract unlinks the entry without copying it, so the file can be moved out.
    auto node = staged.extract(token);
    if (node.empty()) return std::nullopt;
    return std::move(node.mapped());
  });
}

std::string read_pending_file(const PendingFile& file, std::vector<std::uint8_t>& out) {
  if (const auto* mem = std::get_if<InMemory>(&file)) {
    // A null buffer reads as an empty file, not as an error.
    out = mem->bytes ? *mem->bytes : std::vector<std::uint8_t>();
    return {};
  }
  return fw::read_whole_file(std::get<OnDisk>(file).path, out);
}

}  // namespace shell
