// What the page asks about the feature itself: whether it is there and configured, the
// settings, and signing out.
#pragma once

#include <string_view>

#include "mip/mip.h"

namespace mip {

// {"platform", "helper", "configured", "clientId", "tenant"} and, when a running helper answered
// "status", "user". Never starts a helper.
Json mip_info(Mip& mip);

// Writes mip.json; answers the system's error text, empty on success. The caller then stops the
// helper, so that the next request starts one with these settings.
std::string mip_configure(Mip& mip, std::string_view client_id, std::string_view tenant);

// Asks the helper to sign out (starting one when none runs), then stops it whatever it said.
Json mip_signout(Mip& mip);

}  // namespace mip
