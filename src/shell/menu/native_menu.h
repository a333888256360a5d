// The native menu a tab's page describes: built from the page's model, kept per tab, with the
// standard items a desktop menu bar carries. Nothing here attaches it to a window: on this
// desktop the page shows its own menus, and the shell keeps the model, its item state and its
// language.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/menu/accelerator.h"

namespace shell {

// The standard items the desktop itself carries out.
enum class StandardItem { Cut, SelectAll, Paste, Quit, Fullscreen, Minimize, Maximize };

struct MenuItem {
  enum class Kind { Normal, Check, Separator, Submenu, Standard };
  Kind kind = Kind::Normal;
  std::string id;  // ordinary and check items, and Close Window
  std::string label;
  std::optional<Accelerator> accel;
  StandardItem standard = StandardItem::Cut;  // Standard items only
  // Changed by the page's state reports, on the main thread only.
  bool enabled = true;
  bool checked = false;
  std::vector<std::shared_ptr<MenuItem>> items;  // Submenu items only
};

struct NativeMenu {
  std::vector<std::shared_ptr<MenuItem>> bar;  // the menu bar's submenus, in order
};

// A tab's ordinary and check items by id; the items are those of its menu.
using MenuRegistry = std::map<std::string, std::shared_ptr<MenuItem>>;

// The id of the Window menu's Close Window item; a click closes the current window.
inline constexpr const char* kCloseWindowId = "__closeWindow";

// The language the model asks for: "ko" when its `lang` is exactly "ko", else "en".
std::string menu_language(const nlohmann::json& model);

// Labels of the standard items and the Window menu, by role key, in "ko" or "en".
std::map<std::string, std::string> role_labels(const std::string& lang);

struct BuiltMenu {
  std::shared_ptr<NativeMenu> menu;
  MenuRegistry registry;
};

// Builds the menu bar of a model (an object with `menus`, or a bare array of menus). Throws
// AcceleratorError for an accelerator of the page's items that cannot be read.
BuiltMenu build_native_menu(const nlohmann::json& model, const std::string& lang);

// Applies a `menuStateMap` ({id: {e, c}}) to the registered items; ids not registered are
// skipped. Answers how many items changed.
int apply_menu_state(const MenuRegistry& registry, const nlohmann::json& states);

}  // namespace shell
