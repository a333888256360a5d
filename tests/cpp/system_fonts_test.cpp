/*
 * Checks the list of installed fonts that the shell offers and the reading of a font by its id. To
 * be independent of the machine's configuration, the tests build a folder of copied and patched
 * fonts with a fontconfig file that names only this folder, and scan it once for the whole suite.
 * The small byte helpers at the top edit font tables and join two fonts into a collection. The
 * source fonts must be installed under the paths below.
 */
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/fonts/system_fonts.h"
#include "temp_folder.h"

namespace {

using Names = std::vector<std::string>;
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const std::string kNanum = "/usr/share/fonts/truetype/nanum/";
const std::string kType1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

TEST(FontStyle, ClassifiesByWeightAndSlant) {
  struct Case {
    int weight;
    bool italic;
    const char* style;
  };
  // The border for bold is 600: 599 is still "Regular" and 600 is "Bold". Slant is judged
  // separately, so the same border divides "Italic" from "Bold Italic".
  const Case cases[] = {
      {100, false, "Regular"}, {400, false, "Regular"}, {599, false, "Regular"}, {600, false, "Bold"},
      {700, false, "Bold"},    {900, false, "Bold"},    {400, true, "Italic"},   {599, true, "Italic"},
      {600, true, "Bold Italic"}, {1000, true, "Bold Italic"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::classify_style(c.weight, c.italic), c.style) << c.weight << " " << c.italic;
}

TEST(FontFamilies, OnlyNeighbouringDuplicatesMerge) {
  struct Case {
    Names in, out;
  };
  // Only a name equal to the one just before it is dropped. In the NanumGothic row the last entry
  // stays, because the Korean name stands between it and its twin.
  const Case cases[] = {
      {{"A", "A", "B"}, {"A", "B"}},
      {{"A", "B", "A"}, {"A", "B", "A"}},
      {{"A", "A", "A"}, {"A"}},
      {{"NanumGothic", "NanumGothic", "나눔고딕", "나눔고딕", "NanumGothic"}, {"NanumGothic", "나눔고딕", "NanumGothic"}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::merge_neighbour_duplicates(c.in), c.out);
}

// --- Fixture fonts: copies of installed fonts, some patched, in a folder of their own. ---

std::string load(const std::string& path) { return TempFolder::read(path); }

// Font files store numbers with the highest byte first. The cast to uint8_t matters where char is
// signed: a byte 0x80 would otherwise widen to 0xFFFFFF80 and spoil the upper bytes.
std::uint32_t be32(const std::string& d, std::size_t at) {
  return (std::uint32_t(std::uint8_t(d[at])) << 24) | (std::uint32_t(std::uint8_t(d[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(d[at + 2])) << 8) | std::uint8_t(d[at + 3]);
}
std::uint16_t be16(const std::string& d, std::size_t at) {
  return std::uint16_t((std::uint8_t(d[at]) << 8) | std::uint8_t(d[at + 1]));
}
void put_be16(std::string& d, std::size_t at, std::uint16_t v) {
  d[at] = char(v >> 8);
  d[at + 1] = char(v & 0xFF);
}
void put_be32(std::string& d, std::size_t at, std::uint32_t v) {
  // The highest byte goes first: the shift runs 24, 16, 8, 0 as i goes from 0 to 3.
  for (int i = 0; i < 4; ++i) d[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
}

// Offset of a table in a single-face sfnt file.
std::size_t table_offset(const std::string& font, const char* tag) {
  // The table count is at byte 4 of the 12-byte header. Records of 16 bytes follow, each with tag,
  // checksum, offset and length, so the offset is 8 bytes into a record.
  std::uint16_t tables = be16(font, 4);
  for (std::uint16_t i = 0; i < tables; ++i) {
    std::size_t record = 12 + 16u * i;
    if (font.compare(record, 4, tag) == 0) return be32(font, record + 8);
  }
  // ADD_FAILURE marks the test as failed but does not stop it, so a value still has to be
  // returned.
  ADD_FAILURE() << "no " << tag << " table";
  return 0;
}

// A copy of a font with the OS/2 weight class, the OS/2 selection flags and the head style bits
// set as given; FreeType does not check table checksums.
std::string patched(const std::string& font_path, std::uint16_t weight, std::uint16_t fs_selection) {
  std::string font = load(font_path);
  std::size_t os2 = table_offset(font, "OS/2");
  // The weight class is at byte 4 of the OS/2 table and the selection flags are at byte 62. Both
  // are overwritten in place, so no table moves and the directory stays valid.
  put_be16(font, os2 + 4, weight);
  put_be16(font, os2 + 62, fs_selection);
  put_be16(font, table_offset(font, "head") + 44, 0);  // macStyle: neither bold nor italic
  return font;
}

// A TrueType collection of the given single-face fonts: the header, each face's table
// directory, then every table, with the directory offsets moved to where the tables now are.
std::string collection_of(const std::vector<std::string>& fonts) {
  std::string out = "ttcf";
  // The length is given because the text begins with a zero byte; without it the string would be
  // empty.
  out += std::string("\x00\x01\x00\x00", 4);
  // Room for the number of fonts and one directory offset for each, filled in below once the
  // positions are known.
  out += std::string(4 + 4 * fonts.size(), '\0');
  put_be32(out, 8, std::uint32_t(fonts.size()));
  std::vector<std::size_t> directories;
  for (std::size_t f = 0; f < fonts.size(); ++f) {
    // The offset is written just before the directory is appended, so the current size is where it
    // starts. With two fonts the first directory is at 12 + 4 * 2 = 20.
    put_be32(out, 12 + 4 * f, std::uint32_t(out.size()));
    directories.push_back(out.size());
    // Copies the header and all records: a font with 20 tables gives 12 + 16 * 20 = 332 bytes. The
    // offsets in the copy are still those of the single file.
    out += fonts[f].substr(0, 12 + 16u * be16(fonts[f], 4));
  }
  for (std::size_t f = 0; f < fonts.size(); ++f) {
    const std::string& font = fonts[f];
    for (std::uint16_t i = 0; i < be16(font, 4); ++i) {
      std::size_t record = 12 + 16u * i;
      while (out.size() % 4) out += '\0';
      // Offsets in a collection count from the start of the whole file, so the copied record gets
      // the current end of the output, after padding to a multiple of four. The old offset and
      // length are then read from the untouched source font.
      put_be32(out, directories[f] + record + 8, std::uint32_t(out.size()));
      out += font.substr(be32(font, record + 8), be32(font, record + 12));
    }
  }
  return out;
}

// The fonts on disk are needed as long as tests read from the list, since it holds only paths and
// no font data.
struct FontFolder {
  TempFolder folder;
  std::string config_file;

  FontFolder() {
    folder.write("DejaVuSans.ttf", load(kDejaVu + "DejaVuSans.ttf"));
    folder.write("DejaVuSans-Bold.ttf", load(kDejaVu + "DejaVuSans-Bold.ttf"));
    folder.write("DejaVuSans-Oblique.ttf", load(kDejaVu + "DejaVuSans-Oblique.ttf"));
    folder.write("DejaVuSans-BoldOblique.ttf", load(kDejaVu + "DejaVuSans-BoldOblique.ttf"));
    folder.write("NanumGothic.ttf", load(kNanum + "NanumGothic.ttf"));
    // This pair differs only in its weight class and lies on both sides of the border for bold.
    folder.write("Weight599.ttf", patched(kDejaVu + "DejaVuSans.ttf", 599, 0));
    folder.write("Weight600.ttf", patched(kDejaVu + "DejaVuSans.ttf", 600, 0));
    // Bit 9 of the selection flags says oblique. Weight and head style stay plain, so nothing else
    // in the patched fields hints at a slant.
    folder.write("ObliqueOnly.ttf", patched(kDejaVu + "DejaVuSans.ttf", 400, 1u << 9));
    folder.write("Serif.ttc", collection_of({load(kDejaVu + "DejaVuSerif.ttf"), load(kDejaVu + "DejaVuSerif-Bold.ttf")}));
    folder.write("NimbusSans.t1", load(kType1));  // Type 1: not a TrueType or OpenType font
    std::filesystem::create_directory(folder.path() / "cache");
    // The only font folder is this one, so no installed font gets into the list, and the cache
    // stays in here instead of the user's own.
    config_file = folder.write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + folder.path().string() +
                                                 "</dir><cachedir>" + folder.file("cache") + "</cachedir></fontconfig>\n");
  }
  std::string file(const std::string& name) const { return folder.file(name); }
};

// Lets a unique_ptr release the configuration through fontconfig, also when a check throws.
struct ConfigDone {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};

std::vector<shell::SystemFont> scan_folder(const FontFolder& fonts) {
  // A configuration of its own, so the process-wide one is not touched. It is destroyed on return,
  // so the list must not point into it.
  std::unique_ptr<FcConfig, ConfigDone> config(FcConfigCreate());
  // EXPECT is used because the ASSERT macros return without a value and cannot stand in a function
  // that returns one.
  EXPECT_TRUE(FcConfigParseAndLoad(config.get(), reinterpret_cast<const FcChar8*>(fonts.config_file.c_str()), FcTrue));
  EXPECT_TRUE(FcConfigBuildFonts(config.get()));
  return shell::scan_fonts(config.get());
}

// Scanning takes fontconfig about half a second (it maps the coverage of every glyph), so the
// suite builds the folder and its list once.
struct SystemFontList : ::testing::Test {
  static void SetUpTestSuite() {
    fonts = new FontFolder();
    list = new std::vector<shell::SystemFont>(scan_folder(*fonts));
  }
  static void TearDownTestSuite() {
    // The list was made from the folder, so the two are released in the reverse order of their
    // creation.
    delete list;
    delete fonts;
  }
  static FontFolder* fonts;
  static std::vector<shell::SystemFont>* list;
};
// Both stay null until the suite starts, so a run that selects only other tests does not pay for
// the scan.
FontFolder* SystemFontList::fonts = nullptr;
std::vector<shell::SystemFont>* SystemFontList::list = nullptr;

// Groups the entries by file name, keeping the list order within a file. The pointers lead into
// the given list, which must outlive the result and not be changed meanwhile.
std::map<std::string, std::vector<const shell::SystemFont*>> by_file(const std::vector<shell::SystemFont>& list) {
  std::map<std::string, std::vector<const shell::SystemFont*>> files;
  for (const auto& font : list) files[std::filesystem::path(font.path).filename().string()].push_back(&font);
  return files;
}

TEST_F(SystemFontList, ReadsStylesFamiliesAndNamesOfTheFixtureFonts) {
  auto files = by_file(*list);

  struct Case {
    const char* file;
    const char* style;
    const char* postscript;
  };
  // The patched copies still have the PostScript name DejaVuSans, as only their style fields were
  // changed; the file name is what tells them apart.
  const Case cases[] = {
      {"DejaVuSans.ttf", "Regular", "DejaVuSans"},
      {"DejaVuSans-Bold.ttf", "Bold", "DejaVuSans-Bold"},
      {"DejaVuSans-Oblique.ttf", "Italic", "DejaVuSans-Oblique"},
      {"DejaVuSans-BoldOblique.ttf", "Bold Italic", "DejaVuSans-BoldOblique"},
      {"Weight599.ttf", "Regular", "DejaVuSans"},
      {"Weight600.ttf", "Bold", "DejaVuSans"},
      {"ObliqueOnly.ttf", "Italic", "DejaVuSans"},  // the OS/2 oblique flag alone counts as italic
      {"NanumGothic.ttf", "Regular", "NanumGothic"},
  };
  for (const auto& c : cases) {
    // For a file missing from the list, the square brackets create an empty entry. The ASSERT
    // stops there, before element 0 is read.
    ASSERT_EQ(files[c.file].size(), 1u) << c.file;
    EXPECT_EQ(files[c.file][0]->style, c.style) << c.file;
    EXPECT_EQ(files[c.file][0]->postscript_name, c.postscript) << c.file;
    EXPECT_EQ(files[c.file][0]->path, fonts->file(c.file));
  }
  EXPECT_EQ(files["DejaVuSans-Bold.ttf"][0]->families, Names{"DejaVu Sans"});
  // The Korean name and the English one, each once although the font repeats them.
  EXPECT_EQ(files["NanumGothic.ttf"][0]->families, (Names{"NanumGothic", "나눔고딕"}));
  // The Type 1 font lies in the scanned folder, so its absence shows that it was filtered out.
  EXPECT_EQ(files.count("NimbusSans.t1"), 0u);
}

TEST_F(SystemFontList, ACollectionGivesOneEntryPerFaceWithTheSameFile) {
  // The map is temporary, but the group is copied out of it and its pointers lead into the suite's
  // list, so they stay valid.
  auto faces = by_file(*list)["Serif.ttc"];
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[0]->postscript_name, "DejaVuSerif");
  EXPECT_EQ(faces[0]->style, "Regular");
  EXPECT_EQ(faces[1]->postscript_name, "DejaVuSerif-Bold");
  EXPECT_EQ(faces[1]->style, "Bold");
  for (const auto* face : faces) {
    std::vector<std::uint8_t> bytes;
    // The two faces have different ids but share a path, so either id delivers the same file.
    EXPECT_EQ(shell::read_font_file(*list, face->id, bytes), "");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), load(fonts->file("Serif.ttc")));  // the whole collection
  }
}

TEST_F(SystemFontList, IdsCountUpInListOrderAndTheJsonKeepsItsKeyOrder) {
  const auto& list = *SystemFontList::list;
  ASSERT_EQ(list.size(), 10u);  // nine sfnt faces in eight files plus the collection's second face
  // The id is the position in the list, which is how read_font_file can find an entry again.
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].id, i);
  auto json = shell::to_json(list);
  ASSERT_EQ(json.size(), list.size());
  std::vector<std::string> keys;
  for (auto it = json[0].begin(); it != json[0].end(); ++it) keys.push_back(it.key());
  // This is the order of insertion; sorted keys would put "families" before "id".
  EXPECT_EQ(keys, (Names{"id", "families", "postscriptName", "style"}));
  EXPECT_EQ(json[3]["id"], 3);
  EXPECT_EQ(json[3]["postscriptName"], list[3].postscript_name);
  EXPECT_EQ(json[3]["families"], list[3].families);
}

TEST_F(SystemFontList, FontBytesRefusesIdsOutsideTheList) {
  const auto& list = *SystemFontList::list;
  std::vector<std::uint8_t> bytes;
  // The large ids catch narrowing: 4294967296 cut to 32 bits is 0 and would deliver the first font
  // instead of an error. The largest 64-bit value would wrap to 0 if one were added to it.
  for (std::uint64_t id : {std::uint64_t{list.size()}, std::uint64_t{list.size()} + 1, std::uint64_t{UINT32_MAX} + 1,
                           std::uint64_t{UINT64_MAX}})
    EXPECT_EQ(shell::read_font_file(list, id, bytes), "no such font") << id;
  EXPECT_EQ(shell::read_font_file(list, 0, bytes), "");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), load(list[0].path));
}

TEST(FontBytes, AFontFileRemovedAfterListingGivesTheSystemText) {
  TempFolder folder;
  std::vector<shell::SystemFont> list(1);
  // A list made by hand is enough here, since reading needs only the path of the entry.
  list[0].path = folder.write("gone.ttf", "x");
  std::filesystem::remove(list[0].path);
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(shell::read_font_file(list, 0, bytes), "No such file or directory");
}

// The list as the program builds it: fontconfig's configuration named by FONTCONFIG_FILE.
TEST_F(SystemFontList, BuildsFromTheConfigurationThatFontconfigIsGiven) {
  const char* old = std::getenv("FONTCONFIG_FILE");
  // Copied before setenv, which may make the pointer from getenv invalid.
  std::string saved = old ? old : "";
  ::setenv("FONTCONFIG_FILE", fonts->config_file.c_str(), 1);
  auto list = shell::build_font_list();
  // Restored before the checks, because a failing ASSERT leaves the test at once and later tests
  // would then see the fixture's configuration.
  old ? ::setenv("FONTCONFIG_FILE", saved.c_str(), 1) : ::unsetenv("FONTCONFIG_FILE");
  ASSERT_EQ(list.size(), SystemFontList::list->size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].path, (*SystemFontList::list)[i].path);
    EXPECT_EQ(list[i].postscript_name, (*SystemFontList::list)[i].postscript_name);
  }
}

}  // namespace
