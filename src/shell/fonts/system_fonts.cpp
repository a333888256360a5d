/*
 * Builds the list of installed fonts and serves their files. Fontconfig supplies the file and
 * index of each face, and FreeType opens each one to read its families, PostScript name, weight
 * and slant. Faces that cannot be opened, are not SFNT fonts or have no family name are dropped.
 * The rest are numbered by position, and that number is what the page later sends to fetch a
 * font's bytes, so the process keeps one list and never reorders it.
 */
#include "shell/fonts/system_fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include <glib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "framework/read_file.h"
#include "shell/files/utf8_lossy.h"

namespace shell {

namespace {

constexpr int kBoldFrom = 600;
// These two weights stand in only when the font's OS/2 table gives none.
constexpr int kRegularWeight = 400;
constexpr int kBoldWeight = 700;
constexpr FT_UShort kNameIdFamily = 1;
constexpr FT_UShort kNameIdTypographicFamily = 16;
constexpr FT_UShort kFsSelectionItalic = 1u << 0;
constexpr FT_UShort kFsSelectionOblique = 1u << 9;

struct FtLibraryDone {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FtFaceDone {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FtLibrary = std::unique_ptr<std::remove_pointer_t<FT_Library>, FtLibraryDone>;
using FtFace = std::unique_ptr<std::remove_pointer_t<FT_Face>, FtFaceDone>;

struct FcConfigDestroyer {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using FcConfigHolder = std::unique_ptr<FcConfig, FcConfigDestroyer>;

// Ordered by path, then index; this order decides the ids that fonts receive.
struct FaceLocation {
  std::string path;
  int index = 0;
  bool operator<(const FaceLocation& other) const {
    return std::tie(path, index) < std::tie(other.path, other.index);
  }
};

// Decodes big-endian UTF-16, joining surrogate pairs: D83D DE00 gives 0x10000 + (0x3D << 10) +
// 0x200 = U+1F600. An odd last byte is ignored.
std::string utf16be_to_utf8(const FT_Byte* data, FT_UInt length) {
  std::string out;
  for (FT_UInt i = 0; i + 1 < length; i += 2) {
    gunichar unit = (static_cast<gunichar>(data[i]) << 8) | data[i + 1];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < length) {
      gunichar low = (static_cast<gunichar>(data[i + 2]) << 8) | data[i + 3];
      if (low >= 0xDC00 && low <= 0xDFFF) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;  // a lone surrogate
    char buffer[6];
    // g_unichar_to_utf8 writes up to six bytes and no terminator, so its returned length decides
    // how much is appended.
    out.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(unit, buffer)));
  }
  return out;
}

std::string mac_roman_to_utf8(const FT_Byte* data, FT_UInt length) {
  std::string raw(reinterpret_cast<const char*>(data), length);
  g_autofree gchar* converted = g_convert(raw.data(), static_cast<gssize>(raw.size()), "UTF-8", "MACINTOSH",
                                          nullptr, nullptr, nullptr);
  // g_convert answers null when it fails; the raw bytes are then read as UTF-8 with replacements,
  // so the name is not lost.
  return converted ? std::string(converted) : utf8_lossy(raw);
}

// The text of a name record in an encoding we can read; none for the others (legacy East Asian
// code pages, other Macintosh scripts).
std::optional<std::string> decode_name(const FT_SfntName& name) {
  switch (name.platform_id) {
    case TT_PLATFORM_APPLE_UNICODE:
      return utf16be_to_utf8(name.string, name.string_len);
    case TT_PLATFORM_MICROSOFT:
      if (name.encoding_id == TT_MS_ID_SYMBOL_CS || name.encoding_id == TT_MS_ID_UNICODE_CS ||
          name.encoding_id == TT_MS_ID_UCS_4)
        return utf16be_to_utf8(name.string, name.string_len);
      return std::nullopt;
    case TT_PLATFORM_MACINTOSH:
      if (name.encoding_id == TT_MAC_ID_ROMAN) return mac_roman_to_utf8(name.string, name.string_len);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::vector<std::string> names_with_id(FT_Face face, FT_UShort name_id) {
  std::vector<std::string> names;
  FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    // The record's string belongs to the face and has no terminator, so it is decoded by length
    // into a copy while the face is open.
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != name_id) continue;
    if (auto text = decode_name(name); text && !text->empty()) names.push_back(std::move(*text));
  }
  return names;
}

// The typographic family where the face has one (it groups all weights under one name), else
// the family of the name table's basic four styles; every language, in the font's own order.
std::vector<std::string> face_families(FT_Face face) {
  auto names = names_with_id(face, kNameIdTypographicFamily);
  if (names.empty()) names = names_with_id(face, kNameIdFamily);
  // The last resort is the family name FreeType worked out itself, for fonts whose name records
  // are absent or unreadable.
  if (names.empty() && face->family_name) names.push_back(utf8_lossy(face->family_name));
  return merge_neighbour_duplicates(std::move(names));
}

int face_weight(FT_Face face) {
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks a missing OS/2 table with version 0xFFFF. That case and a zero weight class
  // both fall back to the bold style flag.
  if (os2 && os2->version != 0xFFFF && os2->usWeightClass != 0) return os2->usWeightClass;
  return (face->style_flags & FT_STYLE_FLAG_BOLD) ? kBoldWeight : kRegularWeight;
}

bool face_is_italic(FT_Face face) {
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // Either bit is enough, so oblique faces count as italic. When neither is set the style flag can
  // still say italic.
  if (os2 && os2->version != 0xFFFF && (os2->fsSelection & (kFsSelectionItalic | kFsSelectionOblique))) return true;
  return (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
}

// Faces fontconfig knows, each once. Named instances of variable fonts (index above 0xFFFF)
// are the same file and face as their default instance and are left out.
std::set<FaceLocation> configured_faces(FcConfig* config) {
  // The set removes faces listed more than once, within one font set or across both.
  std::set<FaceLocation> faces;
  for (FcSetName which : {FcSetSystem, FcSetApplication}) {
    FcFontSet* set = FcConfigGetFonts(config, which);
    if (!set) continue;
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      int index = 0;
      // The string stays owned by the pattern; the insert below copies it, so the result does not
      // depend on the configuration's lifetime.
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
      if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index) != FcResultMatch) index = 0;
      // The upper 16 bits hold the named instance: 0x10002 is instance 1 of face 2 and is skipped,
      // while 2 is kept.
      if (index < 0 || (index >> 16) != 0) continue;
      faces.insert({reinterpret_cast<const char*>(file), index});
    }
  }
  return faces;
}

std::optional<SystemFont> read_face(FT_Library library, const FaceLocation& location) {
  FT_Face raw = nullptr;
  if (FT_New_Face(library, location.path.c_str(), location.index, &raw) != 0) return std::nullopt;
  // The holder closes the face on every return below, so whatever is kept from it must be copied
  // into the result first.
  FtFace face(raw);
  if (!FT_IS_SFNT(face.get())) return std::nullopt;  // TrueType and OpenType only
  SystemFont font;
  font.families = face_families(face.get());
  if (font.families.empty()) return std::nullopt;
  const char* postscript = FT_Get_Postscript_Name(face.get());
  font.postscript_name = postscript ? utf8_lossy(postscript) : std::string();
  font.style = classify_style(face_weight(face.get()), face_is_italic(face.get()));
  font.path = location.path;
  return font;
}

}  // namespace

std::string classify_style(int weight, bool italic) {
  // 600 is already bold and 599 is not; the page sees only these four style names, not the weight.
  bool bold = weight >= kBoldFrom;
  if (bold) return italic ? "Bold Italic" : "Bold";
  return italic ? "Italic" : "Regular";
}

std::vector<std::string> merge_neighbour_duplicates(std::vector<std::string> names) {
  // std::unique compares neighbours only: A, A, B, A becomes A, B, A. The font's own order is
  // kept.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<SystemFont> scan_fonts(FcConfig* config) {
  std::vector<SystemFont> fonts;
  FT_Library raw = nullptr;
  // A null configuration or a FreeType that fails to start gives an empty list rather than an
  // error.
  if (!config || FT_Init_FreeType(&raw) != 0) return fonts;
  FtLibrary library(raw);
  for (const auto& location : configured_faces(config)) {
    auto font = read_face(library.get(), location);
    if (!font) continue;
    // Taken after the skip above, so ids have no gaps and equal the position in the list;
    // read_font_file indexes by them.
    font->id = static_cast<std::uint32_t>(fonts.size());
    fonts.push_back(std::move(*font));
  }
  return fonts;
}

std::vector<SystemFont> build_font_list() {
  FcConfigHolder config(FcInitLoadConfigAndFonts());
  return scan_fonts(config.get());
}

const std::vector<SystemFont>& system_font_list() {
  // The first caller does the whole scan while concurrent callers wait for it. Fonts installed
  // later do not appear until the process restarts.
  static const std::vector<SystemFont> fonts = build_font_list();
  return fonts;
}

nlohmann::ordered_json to_json(const std::vector<SystemFont>& fonts) {
  auto array = nlohmann::ordered_json::array();
  for (const auto& font : fonts) {
    nlohmann::ordered_json entry;
    entry["id"] = font.id;
    entry["families"] = font.families;
    entry["postscriptName"] = font.postscript_name;
    entry["style"] = font.style;
    array.push_back(std::move(entry));
  }
  return array;
}

std::string read_font_file(const std::vector<SystemFont>& fonts, std::uint64_t id, std::vector<std::uint8_t>& out) {
  // Compared at full 64-bit width before the cast, so a huge id cannot wrap round to a valid
  // position.
  if (id >= fonts.size()) return kNoSuchFont;
  // The whole file is read, so faces that share one collection file answer the same bytes.
  return fw::read_whole_file(fonts[static_cast<std::size_t>(id)].path, out);
}

}  // namespace shell
