/*
 * Numbers new labels and derives the display name of a pending file.
 */
#include "shell/app_state.h"

#include <glib.h>

#include <filesystem>

namespace shell {

std::string AppState::next_label(const std::string& prefix) {
  // Counting up and reading happen under one lock, so two threads cannot get the same number.
  auto value = label_counter.with([](std::uint64_t& counter) { return ++counter; });
  return prefix + std::to_string(value);
}

std::string pending_file_name(const PendingFile& file) {
  if (const auto* mem = std::get_if<InMemory>(&file)) return mem->name;
  std::string last = std::filesystem::path(std::get<OnDisk>(file).path).filename().string();
  return g_utf8_validate(last.data(), static_cast<gssize>(last.size()), nullptr) ? last : std::string();
}

}  // namespace shell
