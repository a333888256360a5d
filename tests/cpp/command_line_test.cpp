/*
 * Checks which command line arguments become files to open and in what form their paths come back.
 * The fixture tests fill a temporary folder, pass arguments and a working directory to
 * command_line_files and compare the returned list, whose order matters. Paths are expected as the
 * working directory joined to the argument, or unchanged when absolute. A separate test covers how
 * the extension is cut from a path.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/launch/command_line.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

using Files = std::vector<std::string>;

struct CommandLineTest : ::testing::Test {
  TempFolder dir;
  std::string cwd() const { return dir.path().string(); }
  std::string at(const std::string& name) const { return cwd() + "/" + name; }
};

TEST_F(CommandLineTest, OnlyExistingFilesOfOpenableTypesAreKept) {
  dir.write("notes.txt", "text");
  dir.write("Scan.PDF", "%PDF");
  fs::create_directory(dir.path() / "x.pdf");
  dir.write(".pdf", "%PDF");
  dir.write("..pdf", "%PDF");
  dir.write("noext", "");
  dir.write("trail.", "");
  dir.write("a.tar.docx", "");
  // A link is judged by what it leads to but returned under its own path: link.pdf is kept, while
  // links to a missing file or to a folder are dropped.
  fs::create_symlink(dir.path() / "Scan.PDF", dir.path() / "link.pdf");
  fs::create_symlink(dir.path() / "gone.pdf", dir.path() / "dangling.pdf");
  fs::create_symlink(dir.path() / "x.pdf", dir.path() / "folderlink.pdf");
  struct Case {
    const char* arg;
    bool kept;
  };
  // A dot at the start of a name begins no extension, so .pdf is refused while ..pdf counts as a
  // pdf. Scan.PDF/ still has an openable extension, as x.pdf/ shows in the last test, so it has to
  // be refused for not leading to a file.
  const Case cases[] = {
      {"-v", false},           {"--automation", false}, {"notes.txt", false},     {"missing.pdf", false},
      {"Scan.PDF", true},      {"x.pdf", false},        {".pdf", false},          {"..pdf", true},
      {"noext", false},        {"trail.", false},       {"a.tar.docx", true},     {"link.pdf", true},
      {"dangling.pdf", false}, {"folderlink.pdf", false}, {"", false},           {"Scan.PDF/", false},
  };
  for (const auto& c : cases) {
    Files expected;
    if (c.kept) expected.push_back(at(c.arg));
    EXPECT_EQ(shell::command_line_files({c.arg}, cwd()), expected) << '"' << c.arg << '"';
  }
}

TEST_F(CommandLineTest, ArgumentOrderIsKeptAndAbsolutePathsAreTakenAsGiven) {
  auto b = dir.write("b.png", "png");
  dir.write("a.hwp", "hwp");
  fs::create_directory(dir.path() / "sub");
  dir.write("sub/c.xlsx", "x");
  // None of the relative names exist under /nowhere, so only the absolute path is left.
  EXPECT_EQ(shell::command_line_files({b, "-x", "a.hwp", "sub/c.xlsx", "b.png"}, "/nowhere"),
            (Files{b}));
  EXPECT_EQ(shell::command_line_files({"sub/c.xlsx", b, "a.hwp"}, cwd()), (Files{at("sub/c.xlsx"), b, at("a.hwp")}));
  // A working directory that ends with "/" gets no second one.
  EXPECT_EQ(shell::command_line_files({"a.hwp"}, cwd() + "/"), (Files{at("a.hwp")}));
}

TEST_F(CommandLineTest, WithoutWorkingDirectoryRelativePathsStartAtTheProcessDirectory) {
  dir.write("here.svg", "<svg/>");
  auto previous = fs::current_path();
  // The current directory is shared by the whole process, so it is restored before the comparison
  // and before the folder goes away.
  fs::current_path(dir.path());
  auto files = shell::command_line_files({"here.svg"}, "");
  fs::current_path(previous);
  EXPECT_EQ(files, (Files{"./here.svg"}));
}

TEST_F(CommandLineTest, EveryOpenableExtensionIsAcceptedInAnyCase) {
  for (auto ext : shell::kOpenableExtensions) {
    std::string lower = "f." + std::string(ext);
    // The different first letter keeps the two names apart even where the file system ignores
    // case.
    std::string upper = "g." + std::string(ext);
    std::transform(upper.begin() + 2, upper.end(), upper.begin() + 2, ::toupper);
    dir.write(lower, "");
    dir.write(upper, "");
    EXPECT_EQ(shell::command_line_files({lower, upper}, cwd()), (Files{at(lower), at(upper)})) << ext;
  }
}

TEST_F(CommandLineTest, NamesThatAreNotUtf8AreKeptWhenTheExtensionIs) {
  // A lone E4 byte is not valid UTF-8, yet the path must come back byte for byte.
  std::string latin1 = "Bericht_\xE4nderung.pdf";  // ISO-8859-1 ä
  std::string bad_ext = "scan.pd\xE6";
  dir.write(latin1, "%PDF");
  dir.write(bad_ext, "%PDF");
  EXPECT_EQ(shell::command_line_files({latin1, bad_ext}, cwd()), (Files{at(latin1)}));
}

TEST_F(CommandLineTest, TenThousandArgumentsKeepEveryFileOnceInOrder) {
  // Every hundredth name exists; a third of the names are PDFs; every seventh is an option.
  Files args, expected;
  for (int i = 0; i < 10000; ++i) {
    std::string name = "f" + std::to_string(i) + (i % 3 == 0 ? ".pdf" : ".txt");
    if (i % 100 == 0) dir.write(name, "");
    bool option = i % 7 == 0;
    args.push_back(option ? "-" + name : name);
    // f300.pdf exists and is expected; f2100.pdf exists too but is passed as -f2100.pdf, so it is
    // left out. Of the 34 multiples of 300, five are also multiples of 7, which leaves 29 files.
    if (i % 100 == 0 && i % 3 == 0 && !option) expected.push_back(at(name));
  }
  EXPECT_EQ(shell::command_line_files(args, cwd()), expected);
}

TEST(FileExtension, IsTheTextAfterTheLastDotOfTheLastComponent) {
  struct Case {
    const char* path;
    const char* ext;
  };
  const Case cases[] = {
      {"a.pdf", "pdf"}, {"/x.y/z", ""},      {"/x.y/z.png", "png"}, {".pdf", ""},   {"/d/.pdf", ""},
      {"..pdf", "pdf"}, {"a.tar.gz", "gz"},  {"a.", ""},            {"..", ""},     {"dir/", ""},
      {"", ""},         {"x.pdf/", "pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::file_extension(c.path), c.ext) << c.path;
}

}  // namespace
