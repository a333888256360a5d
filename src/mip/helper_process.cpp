#include "mip/helper_process.h"

#include <chrono>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include "framework/fd_io.h"
#include "framework/json_text.h"
#include "mip/mip.h"
#include "mip/paths.h"
#include "mip/settings.h"

namespace mip {

namespace {

constexpr const char* kCouldNotStart = "The protection helper could not start: ";

// With the slot held.
bool usable(HelperProcess& helper) {
  if (!helper.child.running()) return false;
  std::lock_guard lock(helper.pending->mutex);
  return !helper.pending->closed;
}

std::vector<std::string> helper_arguments(const Mip& mip) {
  MipConfig config = load_mip_config(mip);
  std::vector<std::string> args = {"--client-id",     config.client_id, "--data", helper_data_dir(mip),
                                   "--app-version", mip.settings.version};
  if (!config.tenant.empty()) {
    args.push_back("--tenant");
    args.push_back(config.tenant);
  }
  return args;
}

// What a hello that is not a plain "ok": true says about the failed start.
std::string hello_failure(const Json& hello) {
  auto error = hello.find("error");
  if (error != hello.end() && error->is_string()) return error->get<std::string>();
  return "the helper did not start";
}

// With the slot held, which stays held for as long as the helper takes to say hello. Answers
// the failure detail; empty when the helper now sits in the slot.
std::string start_helper(Mip& mip) {
  ignore_broken_pipes();
  // The helper keeps its sign-in in its data folder: never in a shared folder that is not ours.
  if (auto error = prepare_app_dir(mip.settings.app_dir); !error.empty()) return error;
  Launched launched = launch_piped(helper_path(mip), helper_arguments(mip));
  if (!launched.error.empty()) return launched.error;

  auto pending = std::make_shared<PendingReplies>();
  std::promise<Json> hello_channel;
  auto hello = hello_channel.get_future();
  try {
    std::thread(read_helper_output, std::move(launched.output), std::move(hello_channel), pending).detach();
  } catch (const std::system_error& e) {
    return e.what();  // the child is killed as `launched` goes
  }
  auto deadline = std::chrono::steady_clock::now() + mip.settings.hello_timeout;
  if (hello.wait_until(deadline) != std::future_status::ready) return "the helper did not answer";
  Json greeting = hello.get();
  if (greeting.value("ok", Json()) != Json(true)) return hello_failure(greeting);
  mip.helper = HelperProcess{std::move(pending), std::move(launched.child), std::move(launched.input)};
  return {};
}

// An ended helper leaves the slot: killed first while its process still runs, then dropped,
// which closes its input.
void empty_ended_slot(Mip& mip) {
  if (mip.helper && !usable(*mip.helper)) mip.helper.reset();
}

Json ask(Mip& mip, Json request, bool may_start) {
  {
    std::lock_guard slot(mip.slot);
    empty_ended_slot(mip);
    if (!mip.helper) {
      if (!may_start) return mip_failure_reply(kHelperStopped);
      if (auto error = start_helper(mip); !error.empty()) return mip_failure_reply(kCouldNotStart + error);
    }
  }
  std::uint64_t id = mip.next_id.fetch_add(1) + 1;
  request["id"] = id;
  std::promise<Json> channel;
  auto reply = channel.get_future();
  {
    std::lock_guard slot(mip.slot);
    if (!mip.helper) return mip_failure_reply(kHelperStopped);  // stopped in between
    {
      std::lock_guard lock(mip.helper->pending->mutex);
      if (mip.helper->pending->closed) return mip_failure_reply(kHelperStopped);
      mip.helper->pending->waiting[id] = std::move(channel);
    }
    // Compact, keys in ascending order; paths that are not UTF-8 have their bad bytes replaced.
    std::string line = fw::json_text(nlohmann::ordered_json(request)) + "\n";
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
    if (fw::write_all(mip.helper->input.get(), bytes) != 0) return mip_failure_reply(kHelperStopped);
  }
  try {
    return reply.get();
  } catch (const std::future_error&) {
    return mip_failure_reply(kHelperStopped);  // the channel went without a value
  }
}

}  // namespace

Json ask_helper(Mip& mip, Json request) { return ask(mip, std::move(request), true); }

Json ask_running_helper(Mip& mip, Json request) { return ask(mip, std::move(request), false); }

bool helper_running(Mip& mip) {
  std::lock_guard slot(mip.slot);
  return mip.helper && usable(*mip.helper);
}

void stop_helper(Mip& mip) {
  std::optional<HelperProcess> stopped;
  {
    std::lock_guard slot(mip.slot);
    stopped = std::exchange(mip.helper, std::nullopt);
  }
  // Killed, not waited for; its input closes as it goes.
  if (stopped) stopped->child.kill();
}

}  // namespace mip
