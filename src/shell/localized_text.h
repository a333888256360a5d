// The language of the shell's own dialogs: the one the page last reported with its menus.
#pragma once

#include <string>

#include "shell/app_state.h"

namespace shell {

// The Korean text when the page's language is "ko"; the English one otherwise, also before the
// page has reported any language.
std::string localized_text(AppState& state, const std::string& english, const std::string& korean);

}  // namespace shell
