// The program's own origins: where the tabs' page is served from. A tab's top frame shows only
// pages of these origins, and only such pages get the bridge and the shell's calls.
#pragma once

#include <string>
#include <vector>

namespace fw {

// The origin of a URL as "scheme://host" followed by ":port" when the URL names a port; empty when
// the text is not a URL with a host. Scheme and host are compared as the URL parser gives them.
std::string url_origin(const std::string& url);

// Whether `url` is a page of one of `origins` (each "scheme://host" or "scheme://host:port").
bool is_own_page(const std::string& url, const std::vector<std::string>& origins);

}  // namespace fw
