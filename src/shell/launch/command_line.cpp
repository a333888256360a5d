/*
 * Turns start arguments into paths to open: options are dropped, the rest are joined to the given
 * folder, and a path is kept if it passes two tests. The extension test works on the text alone
 * and runs first, so the disk is asked only about names that could qualify. An argument that fails
 * either test is left out without a message.
 */
#include "shell/launch/command_line.h"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>

namespace shell {

namespace {

std::string join_to(const std::string& cwd, const std::string& arg) {
  if (!arg.empty() && arg.front() == '/') return arg;
  // An empty folder becomes ".", so back() below has a character to read.
  std::string dir = cwd.empty() ? "." : cwd;
  if (dir.back() != '/') dir += '/';
  return dir + arg;
}

bool is_openable_extension(std::string_view ext) {
  if (ext.empty() || !g_utf8_validate(ext.data(), static_cast<gssize>(ext.size()), nullptr)) return false;
  // Every openable extension is plain ASCII, so lower-casing ASCII letters is enough to compare.
  std::string lower(ext);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return g_ascii_tolower(c); });
  return std::find(kOpenableExtensions.begin(), kOpenableExtensions.end(), lower) != kOpenableExtensions.end();
}

bool is_regular_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string_view file_extension(std::string_view path) {
  // The final component, ignoring trailing slashes as a path's file name does.
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "..") return {};
  // "a/b.tar.gz/" gives "gz", while ".pdf" has its last dot at 0 and gives nothing. The answer is
  // a view into the caller's path and must not outlive it.
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

bool is_openable_file(const std::string& path) {
  return is_openable_extension(file_extension(path)) && is_regular_file(path);
}

std::vector<std::string> command_line_files(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> files;
  for (const auto& arg : args) {
    if (!arg.empty() && arg.front() == '-') continue;
    std::string path = join_to(cwd, arg);
    if (is_openable_file(path)) files.push_back(std::move(path));
  }
  return files;
}

}  // namespace shell
