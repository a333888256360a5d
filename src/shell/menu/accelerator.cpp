/*
 * Reads an accelerator in two steps: the text is cut at each "+", then the tokens before the last
 * are looked up as modifiers and the last one as a key. The lookups answer nullopt for a word they
 * do not know, and parse_accelerator turns that into an AcceleratorError that quotes the whole
 * text. Several spellings lead to one modifier bit or one key name, so the parsed values compare
 * equal however the shortcut was written.
 */
#include "shell/menu/accelerator.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return g_ascii_tolower(c); });
  return out;
}

std::optional<unsigned> modifier_named(std::string_view token) {
  // Keep the count equal to the rows: a larger one would add empty names, and an empty token would
  // then pass as a modifier with no bit.
  static constexpr std::array<std::pair<std::string_view, unsigned>, 14> kModifiers{{
      {"cmdorctrl", Accelerator::Ctrl},
      {"cmdorcontrol", Accelerator::Ctrl},
      {"commandorctrl", Accelerator::Ctrl},
      {"commandorcontrol", Accelerator::Ctrl},
      {"ctrl", Accelerator::Ctrl},
      {"control", Accelerator::Ctrl},
      {"shift", Accelerator::Shift},
      {"alt", Accelerator::Alt},
      {"option", Accelerator::Alt},
      {"altgr", Accelerator::Alt},
      {"super", Accelerator::Super},
      {"cmd", Accelerator::Super},
      {"command", Accelerator::Super},
      {"meta", Accelerator::Super},
  }};
  auto name = lower(token);
  for (const auto& [n, m] : kModifiers)
    if (n == name) return m;
  return std::nullopt;
}

// Named keys by their lower-case spelling, with the spelling kept.
std::optional<std::string> key_named(std::string_view token) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 26> kNames{{
      {"space", "Space"},         {"tab", "Tab"},           {"enter", "Enter"},       {"return", "Enter"},
      {"backspace", "Backspace"}, {"delete", "Delete"},     {"del", "Delete"},        {"insert", "Insert"},
      {"escape", "Escape"},       {"esc", "Escape"},        {"home", "Home"},         {"end", "End"},
      {"pageup", "PageUp"},       {"pagedown", "PageDown"}, {"up", "Up"},             {"down", "Down"},
      {"left", "Left"},           {"right", "Right"},       {"arrowup", "Up"},        {"arrowdown", "Down"},
      {"arrowleft", "Left"},      {"arrowright", "Right"},  {"plus", "+"},            {"minus", "-"},
      {"printscreen", "PrintScreen"}, {"contextmenu", "ContextMenu"},
  }};
  auto name = lower(token);
  for (const auto& [n, key] : kNames)
    if (n == name) return std::string(key);
  // Function keys F1 to F24.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' &&
      std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // At most two digits get here, so stoi can neither throw nor overflow. "f05" becomes "F5";
    // "f0" and "f25" fall through to nullopt.
    int n = std::stoi(name.substr(1));
    if (n >= 1 && n <= 24) return "F" + std::to_string(n);
  }
  return std::nullopt;
}

std::optional<std::string> key_of(std::string_view token) {
  if (token.size() == 1) {
    unsigned char c = static_cast<unsigned char>(token[0]);
    if (g_ascii_isalnum(c)) return std::string(1, static_cast<char>(g_ascii_toupper(c)));
    static constexpr std::string_view kPunctuation = "=-+,./;'[]\\`";
    // A "+" arrives here only through the "++" case of split_tokens, since every other "+" is a
    // separator.
    if (kPunctuation.find(static_cast<char>(c)) != std::string_view::npos) return std::string(1, static_cast<char>(c));
    return std::nullopt;
  }
  return key_named(token);
}

std::vector<std::string_view> split_tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  // "CmdOrCtrl++": the key itself is "+".
  bool plus_key = text.size() >= 2 && text.substr(text.size() - 2) == "++";
  // "CmdOrCtrl++" is cut to "CmdOrCtrl+", which splits into "CmdOrCtrl" and an empty last token;
  // that token is then replaced by the key.
  if (plus_key) text.remove_suffix(1);
  std::size_t start = 0;
  for (;;) {
    auto at = text.find('+', start);
    // Even an empty text yields one (empty) token, so back() is valid here and in
    // parse_accelerator. The tokens are views into the caller's text.
    tokens.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  if (plus_key) tokens.back() = "+";
  return tokens;
}

}  // namespace

Accelerator parse_accelerator(const std::string& text) {
  auto fail = [&](const std::string& why) -> AcceleratorError {
    return AcceleratorError("invalid accelerator \"" + text + "\": " + why);
  };
  auto tokens = split_tokens(text);
  Accelerator accel;
  // "Shift+CmdOrCtrl+S" gives 2 | 1 = 3 and the key "S"; order and repeats of modifiers make no
  // difference.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    auto modifier = modifier_named(tokens[i]);
    if (!modifier) throw fail("\"" + std::string(tokens[i]) + "\" is not a modifier");
    accel.modifiers |= *modifier;
  }
  std::string_view last = tokens.back();
  if (last.empty()) throw fail("no key");
  // Tested before key_of so that "Ctrl+Shift" is reported as lacking a key, not as having an
  // unknown one.
  if (modifier_named(last)) throw fail("no key after the modifiers");
  auto key = key_of(last);
  if (!key) throw fail("unknown key \"" + std::string(last) + "\"");
  accel.key = *key;
  return accel;
}

}  // namespace shell
