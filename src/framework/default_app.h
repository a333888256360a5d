// Opening a URL with the desktop's default application for its scheme (browser, mail program).
#pragma once

#include <string>

namespace fw {

// Starts the default application for `uri` and returns at once; a missing handler or a failed
// start is dropped without a word. Main thread.
void open_with_default_app(const std::string& uri);

}  // namespace fw
