// Which of a start's arguments are files the program opens.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The file types the workbench opens, by extension (compared lower-case).
inline constexpr std::array<std::string_view, 31> kOpenableExtensions{
    "pdf", "hwp", "hwpx", "docx", "docm", "dotx", "xlsx", "xlsm", "xltx", "xltm", "pptx",
    "pptm", "ppsx", "potx", "doc", "dot", "xls", "xlt", "ppt", "pps", "pot", "heic",
    "heif", "svg", "png", "jpg", "jpeg", "webp", "gif", "bmp", "avif"};

// The arguments (without the program path) that name existing openable files, in argument order.
// Options ("-…") are skipped; a relative path is joined to `cwd` ("." when empty) and kept as
// joined, not made canonical.
std::vector<std::string> command_line_files(const std::vector<std::string>& args, const std::string& cwd);

// An existing regular file (symbolic links followed) whose extension is one of the openable ones.
bool is_openable_file(const std::string& path);

// The extension of a path's final component: the text after its last dot; empty when there is
// no dot or the only dot leads the name (".pdf").
std::string_view file_extension(std::string_view path);

}  // namespace shell
