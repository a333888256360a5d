/*
 * Decides where the client's files live and prepares those folders. The data folder comes from the
 * environment, with a shared temp folder as the last resort, and the configuration, the working
 * root and the helper's data have fixed names below it. In the shared place another user may have
 * made the folder first, so its ownership is checked before use. The resource folder and the
 * helper's path are worked out here too.
 */
#include "mip/paths.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "mip/remove_path.h"

namespace mip {

namespace {

namespace fs = std::filesystem;

constexpr mode_t kPrivateFolder = 0700;

// A relative value counts as unset, since what it names would change with the working folder.
std::optional<std::string> absolute_env(const EnvLookup& env, const std::string& name) {
  auto value = env(name);
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return value;
}

// Makes each missing folder of `path` with `mode`; answers the system's error text.
std::string make_folders(const std::string& path, mode_t mode) {
  std::string sofar;
  for (const auto& part : fs::path(path)) {
    // "/home/u" comes apart as "/", "home" and "u", so `sofar` grows from "/" to "/home" to
    // "/home/u", with no second slash after the root.
    sofar = sofar.empty() || sofar == "/" ? sofar + part.string() : sofar + "/" + part.string();
    if (sofar.empty() || sofar == "/") continue;
    if (::mkdir(sofar.c_str(), mode) != 0 && errno != EEXIST) return g_strerror(errno);
  }
  // mkdir reports EEXIST for a plain file as well, so this last look decides whether the path is a
  // folder. stat follows links, so a link to a folder passes.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return g_strerror(errno);
  if (!S_ISDIR(st.st_mode)) return g_strerror(ENOTDIR);
  return {};
}

// A folder of our own: a real folder, not a link, owned by this user.
std::string check_own_folder(const std::string& path) {
  struct stat st {};
  // lstat rather than stat, or a link leading to some folder of this user would pass as the folder
  // itself.
  if (::lstat(path.c_str(), &st) != 0) return g_strerror(errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return "The folder " + path + " is not a private folder of this user.";
  return {};
}

}  // namespace

std::optional<std::string> process_env(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

// With HOME "/home/u" and no XDG_DATA_HOME, the identifier "x" gives "/home/u/.local/share/x".
// Only the temp fallback is marked shared, which turns on the ownership checks in prepare_app_dir
// and clear_mip_temp.
AppDir app_dir(const std::string& identifier, const std::string& product, const EnvLookup& env) {
  if (auto data = absolute_env(env, "XDG_DATA_HOME")) return {*data + "/" + identifier, false};
  if (auto home = absolute_env(env, "HOME")) return {*home + "/.local/share/" + identifier, false};
  std::string temp = absolute_env(env, "TMPDIR").value_or("/tmp");
  return {temp + "/" + product, true};
}

std::string mip_config_path(const Mip& mip) { return mip.settings.app_dir.path + "/mip.json"; }
std::string mip_temp_root(const Mip& mip) { return mip.settings.app_dir.path + "/mip-tmp"; }
std::string helper_data_dir(const Mip& mip) { return mip.settings.app_dir.path + "/mip"; }

std::string prepare_app_dir(const AppDir& dir) {
  if (!dir.shared) return make_folders(dir.path, kPrivateFolder);
  // Anyone may have made this folder before us: make it private, or refuse what we find.
  if (::mkdir(dir.path.c_str(), kPrivateFolder) != 0 && errno != EEXIST) return g_strerror(errno);
  return check_own_folder(dir.path);
}

std::string prepare_temp_root(const Mip& mip) {
  if (auto error = prepare_app_dir(mip.settings.app_dir); !error.empty()) return error;
  std::string root = mip_temp_root(mip);
  if (::mkdir(root.c_str(), kPrivateFolder) != 0 && errno != EEXIST) return g_strerror(errno);
  // Checked even when the data folder is not shared, so a link in place of the root is refused.
  return check_own_folder(root);
}

void clear_mip_temp(const Mip& mip) {
  const AppDir& dir = mip.settings.app_dir;
  // Nothing is removed below a folder that fails the check, as it may belong to another user.
  if (dir.shared && !check_own_folder(dir.path).empty()) return;
  remove_path(mip_temp_root(mip));
}

std::optional<std::string> resource_dir(const std::string& executable, const std::string& product, const EnvLookup& env,
                                        const std::function<bool(const std::string&)>& is_folder) {
  if (executable.empty()) return std::nullopt;
  // For "/opt/t/bin/app" and product "p" this is "/opt/t/bin/../lib/p", which normalises to
  // "/opt/t/lib/p".
  std::string beside = (fs::path(executable).parent_path() / ".." / "lib" / product).lexically_normal().string();
  if (is_folder(beside)) return beside;
  std::string installed = "/usr/lib/" + product;
  // An AppImage is mounted at APPDIR, so "/tmp/m" and product "p" give "/tmp/m/usr/lib/p". Unlike
  // the folder beside the program, this one is returned without a test that it exists.
  if (env("APPIMAGE")) {
    if (auto mount = env("APPDIR")) return *mount + installed;
  }
  return installed;
}

std::optional<std::string> program_resource_dir(const std::string& product) {
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the length it returns.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::nullopt;
  return resource_dir(std::string(buffer, static_cast<std::size_t>(n)), product, process_env, [](const std::string& p) {
    std::error_code ignored;
    return fs::is_directory(p, ignored);
  });
}

std::string helper_path(const Mip& mip) {
  if (auto set = mip.settings.env("TARVO_MIP_HELPER")) return *set;
  std::string relative = "mip/TarvoMip.exe";
  return mip.settings.resource_dir ? *mip.settings.resource_dir + "/" + relative : relative;
}

}  // namespace mip
