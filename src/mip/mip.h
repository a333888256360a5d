// The protection client's state: one value for the process, shared by the protection commands.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/guarded.h"
#include "mip/helper_process.h"

namespace mip {

using Bytes = std::vector<std::uint8_t>;

// Reads an environment variable; none when it is unset. Tests hand in their own environment.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;
std::optional<std::string> process_env(const std::string& name);

// The application-data folder. A shared one (the system temp folder's, when there is no home
// folder) can be reached by other users and is used only while it is a folder of our own.
struct AppDir {
  std::string path;
  bool shared = false;
};

// What the client needs to know of the application it runs in.
struct MipSettings {
  AppDir app_dir;
  std::string version;                      // handed to the helper as "--app-version"
  std::optional<std::string> resource_dir;  // none: the helper is looked for relative to the working folder
  EnvLookup env = process_env;
  std::chrono::milliseconds hello_timeout = std::chrono::seconds(120);
};

// A protected document that is open: its working folder and the original staged inside it.
struct OpenDoc {
  std::string dir;
  std::string path;
};

struct Mip {
  explicit Mip(MipSettings settings) : settings(std::move(settings)) {}
  // The helper goes with the client.
  ~Mip() { stop_helper(*this); }
  Mip(const Mip&) = delete;
  Mip& operator=(const Mip&) = delete;

  const MipSettings settings;
  // The helper slot. Taken before any helper's table of waiting requests, never after it.
  std::mutex slot;
  std::optional<HelperProcess> helper;
  // Request ids: the first is 1 and they never restart while the process lives; 0 is the hello.
  std::atomic<std::uint64_t> next_id{0};
  // Never held together, never held while the helper is asked or a file is read or written.
  fw::Guarded<std::map<std::string, OpenDoc>> docs;
  fw::Guarded<std::map<std::string, Bytes>> data;
};

}  // namespace mip
