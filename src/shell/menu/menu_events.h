// The tab's native menu coming to the front, and clicks on native menu items.
#pragma once

#include <memory>
#include <string>

#include "shell/shell.h"

namespace shell {

// The point at which a tab's menu would become the shown one. This desktop shows the page's own
// menus, so the menu is only looked up; answers it (none before the page sent a model).
std::shared_ptr<const NativeMenu> apply_tab_menu(Shell& shell, const std::string& tab_id);

// A click on a native menu item: Close Window asks the current window to close; any other item
// goes to the page of the current window's shown tab through window.__tarvoMenu.
void on_menu_event(Shell& shell, const std::string& item_id);

}  // namespace shell
