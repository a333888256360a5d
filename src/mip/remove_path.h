// Removing the client's temporary files without ever following a link out of them.
#pragma once

#include <string>

namespace mip {

// A folder is removed with everything in it; a link met anywhere, the path itself included, is
// removed itself and never what it points to; anything else is removed as a file. Every error,
// a missing path included, is ignored.
void remove_path(const std::string& path);

}  // namespace mip
