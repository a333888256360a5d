/*
 * Checks how file names and folders sent in request headers become text the shell can use. The
 * tests go from the inside out: percent decoding, the repair of invalid UTF-8, and then the two
 * header readers that build on such decoding. The readers differ in purpose: a file name loses its
 * separators and falls back to "document", while a folder keeps them and falls back to empty.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/files/header_names.h"
#include "shell/files/utf8_lossy.h"

namespace {

// expected is a std::string and not a C string, since a decoded %00 is a NUL byte inside the
// result.
struct DecodeCase {
  const char* input;
  std::string expected;
};

// Escapes become bytes first, and the bytes are then read as UTF-8, so a character may be spread
// over several escapes. Decoding never fails: a percent sign without two hex digits stays, and
// bytes that form no character become U+FFFD.
TEST(PercentDecode, DecodesEscapesAndKeepsEverythingElse) {
  const DecodeCase cases[] = {
      {"plain.pdf", "plain.pdf"},
      {"%E2%82%AC.pdf", "\u20AC.pdf"},
      {"%e2%82%ac.pdf", "\u20AC.pdf"},        // lower-case hex digits
      {"100%.pdf", "100%.pdf"},                // "%" without two hex digits stays
      {"%", "%"},
      {"%4", "%4"},                            // cut short at the end
      {"%4g", "%4g"},
      {"%%41", "%A"},                          // scanning resumes right after a lone "%"
      {"%2541", "%41"},                        // decoded once, not twice
      {"a%20b", "a b"},
      {"%FF.pdf", "\uFFFD.pdf"},               // invalid UTF-8 byte
      {"%C3%28", "\uFFFD("},                   // lead byte without its continuation
      {"%E2%82", "\uFFFD"},                    // truncated sequence: one replacement
      {"%ED%A0%80", "\uFFFD\uFFFD\uFFFD"},     // encoded surrogate
      {"%C0%AF", "\uFFFD\uFFFD"},              // overlong "/"
      {"%F0%9F%98%80", "\U0001F600"},
      {"%00", std::string(1, '\0')},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::percent_decode(c.input), c.expected) << "input: " << c.input;
}

// A cut but well-begun sequence counts as one part, so F0 9F 98 gives one U+FFFD. In E0 80 80 the
// second byte may not follow E0, so each of the three bytes stands alone and gives its own.
TEST(Utf8Lossy, ReplacesEachMaximalInvalidPartOnce) {
  // Literals such as "a\x80" "b" are split because a hex escape would otherwise take the b as
  // another digit.
  const DecodeCase cases[] = {
      {"abc", "abc"},
      {"\xE2\x82\xAC", "\u20AC"},
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE0\x80\x80", "\uFFFD\uFFFD\uFFFD"},              // overlong three-byte form
      {"\xF0\x9F\x98", "\uFFFD"},
      {"a\x80" "b", "a\uFFFD" "b"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::utf8_lossy(c.input), c.expected) << "input: " << c.input;
}

struct NameCase {
  const char* label;
  std::optional<std::string> header;  // none: header absent
  std::string expected;
};

// The raw header is judged first: a non-ASCII or control byte other than tab makes it unusable.
// Then it is decoded, and each refused character becomes one underscore. The test for an empty
// name, dot and dot dot comes after decoding, so %2E%2E is caught too.
TEST(HeaderFileName, FollowsTheHeaderRules) {
  const std::string long_name(10000, 'a');
  const NameCase cases[] = {
      {"absent", std::nullopt, "document"},
      {"plain", "report.pdf", "report.pdf"},
      {"separators and drive colon", "a%2Fb%3Ac.pdf", "a_b_c.pdf"},
      {"every refused character", "%2F%5C%3A%2A%3F%22%3C%3E%7C", "_________"},
      {"raw refused characters", "a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
      {"euro", "%E2%82%AC.pdf", "\u20AC.pdf"},
      {"lone percent", "100%.pdf", "100%.pdf"},
      {"raw non-ASCII is unusable", "\xED\x95\x9C.pdf", "document"},
      {"raw control byte is unusable", "a\x01" "b", "document"},
      {"raw DEL is unusable", "a\x7F", "document"},
      {"tab is usable and replaced", "a\tb", "a_b"},
      {"encoded C0 controls", "a%00b%0Ac%1F", "a_b_c_"},
      {"encoded DEL and C1 controls", "%7F%C2%80%C2%9F", "___"},
      {"C1 neighbour kept", "%C2%A0", "\u00A0"},
      {"invalid UTF-8", "%FF.pdf", "\uFFFD.pdf"},
      {"empty header", "", "document"},
      {"dot", ".", "document"},
      {"dot dot", "..", "document"},
      {"encoded dot dot", "%2E%2E", "document"},
      {"three dots are a name", "...", "..."},
      {"traversal is flattened", "..%2F..%2Fetc%2Fpasswd", ".._.._etc_passwd"},
      {"no length limit", long_name, long_name},
      {"no trimming", "  a  ", "  a  "},
  };
  for (const auto& c : cases) {
    shell::Headers headers;
    // An absent header is left out of the map, which is not the same as a header with an empty
    // value.
    if (c.header) headers["x-filename"] = *c.header;
    EXPECT_EQ(shell::header_file_name(headers), c.expected) << c.label;
  }
}

// Slashes, backslashes and colons stay, since this value is a path and not a single name. An
// unusable header gives an empty string, which the caller can tell from a real folder.
TEST(HeaderFolder, DecodesWithoutReplacementsAndFallsBackToEmpty) {
  const NameCase cases[] = {
      {"absent", std::nullopt, ""},
      {"path", "%2Fhome%2Fu%2F%EB%AC%B8%EC%84%9C", "/home/u/\uBB38\uC11C"},
      {"separators kept", "C%3A%5Cdocs", "C:\\docs"},
      {"raw non-ASCII", "/home/\xED\x95\x9C", ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    shell::Headers headers;
    if (c.header) headers["x-dir"] = *c.header;
    EXPECT_EQ(shell::header_folder(headers), c.expected) << c.label;
  }
}

}  // namespace
