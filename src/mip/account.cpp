/*
 * Answers the page's questions about the protection feature from the stored configuration, the
 * environment and the helper's replies, keeping nothing between calls.
 */
#include "mip/account.h"

#include <filesystem>

#include "mip/paths.h"
#include "mip/settings.h"

namespace mip {

Json mip_info(Mip& mip) {
  MipConfig config = load_mip_config(mip);
  bool platform = mip.settings.env("TARVO_MIP_HELPER").has_value();
  std::error_code ignored;
  bool helper = platform && std::filesystem::exists(helper_path(mip), ignored);
  bool configured = !config.client_id.empty();
  Json info = {{"platform", platform},
               {"helper", helper},
               {"configured", configured},
               {"clientId", config.client_id},
               {"tenant", config.tenant}};
  // Asked only when a helper already runs; should it end between this check and the request, the
  // answer is a failure reply and "user" is left out.
  if (helper && configured && helper_running(mip)) {
    Json status = ask_running_helper(mip, {{"cmd", "status"}});
    if (status.value("ok", Json()) == Json(true)) info["user"] = status.value("user", Json());
  }
  return info;
}

std::string mip_configure(Mip& mip, std::string_view client_id, std::string_view tenant) {
  return write_mip_config(mip, client_id, tenant);
}

Json mip_signout(Mip& mip) {
  Json reply = ask_helper(mip, {{"cmd", "signout"}});
  stop_helper(mip);
  return reply;
}

}  // namespace mip
