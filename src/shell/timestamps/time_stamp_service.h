// The trusted time-stamp service that the page's signing dialog reaches through its own origin's
// "/tsa": one address, set by the user in "tsa.json" in the application-data folder, never by the
// page.
#pragma once

#include <string>
#include <vector>

#include "framework/http_relay.h"

namespace shell {

// The "url" of a settings file holding {"url": "https://…"}, when it is an http or https URL;
// empty when the file is missing, unreadable or says anything else.
std::string read_time_stamp_url(const std::string& settings_file);

// The relay of "/tsa" for a page served on localhost:`port`, to the service of the settings file.
fw::RelayRoute time_stamp_relay(unsigned port, const std::string& settings_file);

// The relays the page server installs: "/tsa" while a service is set, none otherwise (the path is
// then an unknown one, answered with the page like any other, and the page offers no time stamp).
std::vector<fw::RelayRoute> time_stamp_relays(unsigned port, const std::string& settings_file);

// "tsa.json" in the application-data folder; empty when that folder is the shared one.
std::string time_stamp_settings_file();

}  // namespace shell
