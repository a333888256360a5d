/*
 * Turns request header values into file and folder names. A value must first pass the byte check,
 * then it is percent-decoded and repaired to valid UTF-8. File names go on to have refused
 * characters replaced, which has to come last because decoding can produce separators and control
 * characters that the byte check saw only as plain "%2F" or "%0A".
 */
#include "shell/files/header_names.h"

#include <optional>

#include "framework/percent_decode.h"
#include "shell/files/utf8_lossy.h"

namespace shell {

namespace {

constexpr const char* kDefaultFileName = "document";

std::optional<std::string> usable_header(const Headers& headers, const std::string& name) {
  auto it = headers.find(name);
  if (it == headers.end() || !header_value_usable(it->second)) return std::nullopt;
  return it->second;
}

// Characters that would make a name into a path or that file systems on some platforms refuse.
bool is_refused_ascii(char c) {
  switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return true;
    default:
      // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and
      // count as control characters.
      return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  }
}

// Replaces refused characters in valid UTF-8 text, including the C1 controls U+0080–U+009F
// (encoded as C2 80 – C2 9F).
std::string replace_refused(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // Both bytes of a C1 control become a single "_": C2 85 gives "_", while C2 A9 is copied
    // unchanged.
    if (c == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        out += '_';
        ++i;
        continue;
      }
    }
    out += is_refused_ascii(text[i]) ? '_' : text[i];
  }
  return out;
}

}  // namespace

std::string percent_decode(std::string_view text) { return utf8_lossy(fw::percent_decode_bytes(text)); }

bool header_value_usable(std::string_view value) {
  for (char c : value) {
    auto b = static_cast<unsigned char>(c);
    if (b != '\t' && (b < 0x20 || b > 0x7E)) return false;
  }
  return true;
}

std::string header_file_name(const Headers& headers) {
  // "a%2Fb" decodes to "a/b" and ends as "a_b".
  std::string name = replace_refused(percent_decode(usable_header(headers, "x-filename").value_or(kDefaultFileName)));
  if (name.empty() || name == "." || name == "..") return kDefaultFileName;
  return name;
}

std::string header_folder(const Headers& headers) {
  auto value = usable_header(headers, "x-dir");
  return value ? percent_decode(*value) : std::string();
}

}  // namespace shell
