/*
 * Compares the stored language exactly with "ko", so "ko-KR" would give the English text.
 */
#include "shell/localized_text.h"

namespace shell {

std::string localized_text(AppState& state, const std::string& english, const std::string& korean) {
  bool korean_ui = state.lang.with([](const std::string& lang) { return lang == "ko"; });
  return korean_ui ? korean : english;
}

}  // namespace shell
