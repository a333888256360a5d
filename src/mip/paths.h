// Where the protection client keeps its settings, its temporary files and the helper's data,
// and where it finds the helper program.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "mip/mip.h"

namespace mip {

// The XDG data home (XDG_DATA_HOME when absolute, else ".local/share" in HOME) joined with the
// identifier; without either, the system temp folder joined with the product name.
AppDir app_dir(const std::string& identifier, const std::string& product, const EnvLookup& env);

std::string mip_config_path(const Mip& mip);
std::string mip_temp_root(const Mip& mip);
// The helper's own data folder, handed to it with "--data"; the client never touches it.
std::string helper_data_dir(const Mip& mip);

// Makes the application-data folder when missing (0700, with parents). A shared folder is used
// only when it is a real folder (not a link) owned by us. Answers the failure text, empty when
// the folder can be used.
std::string prepare_app_dir(const AppDir& dir);

// Makes the temp root (0700) inside a usable application-data folder; answers the failure text.
std::string prepare_temp_root(const Mip& mip);

// Removes the temp root with everything in it; never fails. A shared application-data folder
// that is not ours is left alone.
void clear_mip_temp(const Mip& mip);

// The application's resource folder: "../lib/<product>" beside the executable when it exists,
// else "/usr/lib/<product>", under APPDIR when running from an AppImage. None without an
// executable path.
std::optional<std::string> resource_dir(const std::string& executable, const std::string& product, const EnvLookup& env,
                                        const std::function<bool(const std::string&)>& is_folder);
// The running program's resource folder.
std::optional<std::string> program_resource_dir(const std::string& product);

// TARVO_MIP_HELPER when set (as it is, even empty), else "mip/TarvoMip.exe" in the resource
// folder, or relative to the working folder when there is none.
std::string helper_path(const Mip& mip);

}  // namespace mip
