// A protection client for tests: its own application-data folder, its own environment, and the
// fake helper as its helper program.
#pragma once

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "mip/mip.h"
#include "mip/paths.h"
#include "temp_folder.h"

namespace test {

// A protected file as the fake helper reads and writes it: a marked head, then the plain bytes.
inline const std::string kFakeProtectionHead = "%PDF-1.7\n% /EncryptedPayload wrapper\n%%TARVO-FAKE-PAYLOAD%%\n";
inline std::string fake_protected(const std::string& plain) { return kFakeProtectionHead + plain; }

struct MipClient {
  TempFolder folder;
  std::map<std::string, std::string> env;
  std::chrono::milliseconds hello_timeout = std::chrono::seconds(10);
  std::optional<std::string> resource_dir;

  // A client whose fake helper behaves as `tenant` says (see the fake helper's options).
  std::shared_ptr<mip::Mip> make(const std::string& tenant = "") {
    env["TARVO_MIP_HELPER"] = FAKE_MIP_HELPER;
    env["TARVO_MIP_CLIENT_ID"] = "client";
    if (!tenant.empty()) env["TARVO_MIP_TENANT"] = tenant;
    return make_with_env();
  }
  std::shared_ptr<mip::Mip> make_with_env() {
    mip::MipSettings settings;
    settings.app_dir = {app_dir(), false};
    settings.version = "1.7.3";
    settings.resource_dir = resource_dir;
    settings.env = [vars = env](const std::string& name) -> std::optional<std::string> {
      auto it = vars.find(name);
      if (it == vars.end()) return std::nullopt;
      return it->second;
    };
    settings.hello_timeout = hello_timeout;
    return std::make_shared<mip::Mip>(std::move(settings));
  }

  std::string app_dir() const { return folder.file("data"); }
  std::string helper_log(const std::string& name) const { return TempFolder::read(app_dir() + "/mip/" + name); }
  std::vector<std::string> helper_lines(const std::string& name) const {
    std::vector<std::string> lines;
    std::istringstream text(helper_log(name));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }
  // The process id of the helper started last.
  pid_t helper_pid() const { return static_cast<pid_t>(std::stol(helper_log("pid"))); }
};

// Whether the process has gone (killed and reaped), waiting a little for the reaper.
inline bool process_gone(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    if (::kill(pid, 0) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Waits until `probe` holds, at most five seconds.
template <class Probe>
bool eventually(Probe probe) {
  for (int i = 0; i < 500; ++i) {
    if (probe()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace test
