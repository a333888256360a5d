// Showing a file selected in the desktop's file manager.
#pragma once

#include <string>

namespace fw {

// Asks the file manager (org.freedesktop.FileManager1 on the session bus) to show the file at
// the absolute `path` selected. Returns at once; a missing file manager or a refusal is dropped.
void show_in_file_manager(const std::string& path);

}  // namespace fw
