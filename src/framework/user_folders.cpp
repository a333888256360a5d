/*
 * Picks a start folder by checking GLib's answer on disk.
 */
#include "framework/user_folders.h"

#include <glib.h>

#include <filesystem>

namespace fw {

std::string documents_folder() {
  std::error_code error;
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  // The null test comes first, as GLib answers null when no folder is set.
  if (documents && std::filesystem::is_directory(documents, error)) return documents;
  return g_get_home_dir();
}

}  // namespace fw
