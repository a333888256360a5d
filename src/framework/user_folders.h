// Folders of the user's desktop that dialogs start in.
#pragma once

#include <string>

namespace fw {

// The user's documents folder (XDG), or the home folder when none is set or it does not exist.
std::string documents_folder();

}  // namespace fw
