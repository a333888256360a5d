// The installed font faces, listed once per process from the desktop's font configuration, so
// that the page can find and embed the fonts a document names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

typedef struct _FcConfig FcConfig;

namespace shell {

struct SystemFont {
  std::uint32_t id = 0;               // index in the list
  std::vector<std::string> families;  // every family name the face declares, all languages
  std::string postscript_name;
  std::string style;                  // "Regular", "Italic", "Bold" or "Bold Italic"
  std::string path;                   // the file that holds the face; never sent to the page
};

inline constexpr const char* kNoSuchFont = "no such font";

// Weight on the OpenType scale (400 regular, 700 bold); 600 and above counts as bold.
std::string classify_style(int weight, bool italic);

// Runs of equal neighbouring names become one; names that recur apart are kept.
std::vector<std::string> merge_neighbour_duplicates(std::vector<std::string> names);

// Every TrueType or OpenType face (collections face by face) that `config` knows, in file order.
std::vector<SystemFont> scan_fonts(FcConfig* config);

// A fresh list from the font configuration as fontconfig finds it (FONTCONFIG_FILE, else the
// system's configuration files and the font folders they name).
std::vector<SystemFont> build_font_list();

// The process-wide list, built by the first caller while any other caller waits.
const std::vector<SystemFont>& system_font_list();

// [{"id", "families", "postscriptName", "style"}, …] in list order.
nlohmann::ordered_json to_json(const std::vector<SystemFont>& fonts);

// The whole file of entry `id` into `out`. Answers "no such font" for an id outside the list,
// the system's error text when the file cannot be read, empty on success.
std::string read_font_file(const std::vector<SystemFont>& fonts, std::uint64_t id, std::vector<std::uint8_t>& out);

}  // namespace shell
