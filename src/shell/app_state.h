// The shell's one shared state: what it knows of its windows, tabs and staged files.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/guarded.h"
#include "shell/menu/native_menu.h"

namespace shell {

// A file waiting for a page: on disk (read when fetched) or already in memory.
struct OnDisk {
  std::string path;
};
struct InMemory {
  std::string name;
  std::string dir;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
};
using PendingFile = std::variant<OnDisk, InMemory>;

struct TabRecord {
  std::string window_label;
  std::vector<PendingFile> pending_files;
  std::string name;
  std::string title;
  // The native menu built from the page's model, and its ordinary and check items by id.
  MenuRegistry menu_items;
  std::shared_ptr<const NativeMenu> menu;
  bool ready = false;
  bool doc = false;
  bool dirty = false;
  bool shield = false;
  // Files on disk the tab's page read its documents from or saved them to, oldest first: what
  // the tab reopens when it loses its page.
  std::vector<std::string> disk_files;
  // When the tab last reopened its document after losing its page.
  std::optional<std::chrono::steady_clock::time_point> reopened_at;
};

struct WindowRecord {
  std::vector<std::string> order;
  std::string active_tab;
  bool close_confirmed = false;
};

using fw::Guarded;

// The queue of second-launch files and the started flag share one lock.
struct LaunchQueue {
  std::vector<std::string> pending_open;
  bool started = false;
};

struct AppState {
  Guarded<LaunchQueue> launch;
  Guarded<std::optional<std::string>> current_window;
  Guarded<std::string> lang;
  Guarded<std::uint64_t> label_counter;
  // Lock order where both are held: windows first, then tabs.
  Guarded<std::map<std::string, WindowRecord>> windows;
  Guarded<std::map<std::string, TabRecord>> tabs;
  Guarded<std::map<std::string, PendingFile>> staged;

  // Holds both record maps for one step, in the one permitted order.
  template <class F>
  auto with_windows_and_tabs(F&& step) {
    std::lock_guard w(windows.mutex());
    std::lock_guard t(tabs.mutex());
    return step(windows.unsafe_value(), tabs.unsafe_value());
  }

  // "w" or "t" followed by the next value of the shared counter.
  std::string next_label(const std::string& prefix);
};

// The name a tab shows for its first pending file: a path's last component when it is valid
// UTF-8, an in-memory file's own name.
std::string pending_file_name(const PendingFile& file);

}  // namespace shell
