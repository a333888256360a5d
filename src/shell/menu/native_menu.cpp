/*
 * Builds a tree of menu items from the page's JSON model, together with a registry that maps item
 * ids to the same shared items. build_native_menu walks the model's menus, ends some of them with
 * standard items chosen by menu key, and adds the Window menu. apply_menu_state later changes
 * items through the registry, so the tree shows the new state without being rebuilt. Fields that
 * are missing or of the wrong type fall back to defaults, but an accelerator text on a page item
 * that cannot be parsed ends the build with an AcceleratorError.
 */
#include "shell/menu/native_menu.h"

#include <utility>

namespace shell {

namespace {

using json = nlohmann::json;

struct RoleLabel {
  const char* key;
  const char* en;
  const char* ko;
};

// Every role the native menu knows; only some are placed on this desktop (Cut, Select All, Exit,
// Toggle Full Screen and the Window menu), the page's Paste item brings its own label.
constexpr RoleLabel kRoleLabels[] = {
    {"cut", "Cut", "오려 두기"},
    {"selectAll", "Select All", "모두 선택"},
    {"paste", "Paste", "붙이기"},
    {"fullscreen", "Toggle Full Screen", "전체 화면 켜기/끄기"},
    {"reload", "Reload", "새로 고침"},
    {"quit", "Exit", "끝내기"},
    {"window", "Window", "창"},
    {"minimize", "Minimize", "최소화"},
    {"zoom", "Zoom", "확대/축소"},
    {"close", "Close Window", "창 닫기"},
    {"about", "About Tarvo", "Tarvo 정보"},
    {"services", "Services", "서비스"},
    {"hide", "Hide Tarvo", "Tarvo 가리기"},
    {"hideOthers", "Hide Others", "기타 가리기"},
    {"unhide", "Show All", "모두 보기"},
    {"front", "Bring All to Front", "모두 앞으로 가져오기"},
};

// Parses to the modifiers 1 | 2 = 3 and the key "W".
constexpr const char* kCloseWindowAccel = "CmdOrCtrl+Shift+W";

std::string text_or(const json& object, const char* key, const std::string& fallback) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  // An empty string counts as present and is returned as it is; the fallback serves only a missing
  // or non-string field.
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool is_true(const json& object, const char* key) {
  if (!object.is_object()) return false;
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// Not the opposite of is_true: a missing or non-boolean field answers false to both. Callers pick
// the test by the default they need, so "register" and "e" count as on unless the page says false,
// and "check", "sep" and "c" count as off unless it says true.
bool is_false(const json& object, const char* key) {
  if (!object.is_object()) return false;
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && !it->get<bool>();
}

const json* array_at(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  // The pointer leads into the model itself, so it holds only while the model lives unchanged.
  return it != object.end() && it->is_array() ? &*it : nullptr;
}

std::shared_ptr<MenuItem> separator() {
  auto item = std::make_shared<MenuItem>();
  item->kind = MenuItem::Kind::Separator;
  return item;
}

std::shared_ptr<MenuItem> standard(StandardItem which, std::string label) {
  auto item = std::make_shared<MenuItem>();
  item->kind = MenuItem::Kind::Standard;
  item->standard = which;
  item->label = std::move(label);
  return item;
}

std::shared_ptr<MenuItem> submenu(std::string label) {
  auto item = std::make_shared<MenuItem>();
  item->kind = MenuItem::Kind::Submenu;
  item->label = std::move(label);
  return item;
}

std::shared_ptr<MenuItem> ordinary_item(const json& desc, MenuRegistry& registry) {
  auto item = std::make_shared<MenuItem>();
  item->kind = is_true(desc, "check") ? MenuItem::Kind::Check : MenuItem::Kind::Normal;
  item->id = text_or(desc, "id", "");
  item->label = text_or(desc, "label", "");
  // Single-letter shortcuts come with register false: the page handles them, and a native
  // accelerator would take plain typing away from text fields.
  auto accel = desc.find("accel");
  if (accel != desc.end() && accel->is_string() && !is_false(desc, "register"))
    item->accel = parse_accelerator(accel->get<std::string>());
  // An earlier item with this id stays in the menu, but apply_menu_state no longer reaches it.
  // Items without an id share the empty one, so only the last of them is registered.
  registry[item->id] = item;  // a later item with the same id takes the registration
  return item;
}

// The order of the tests decides mixed entries: "sep" wins over "items", and "items" over "role".
// Separators, submenus and the Paste item are not registered, so a later state cannot enable or
// disable them.
void build_items(const json& descs, std::vector<std::shared_ptr<MenuItem>>& into, MenuRegistry& registry) {
  for (const auto& desc : descs) {
    if (is_true(desc, "sep")) {
      into.push_back(separator());
      continue;
    }
    std::string label = text_or(desc, "label", "");
    if (const json* children = array_at(desc, "items")) {
      auto sub = submenu(std::move(label));
      // Filled before the push, because the move leaves `sub` empty.
      build_items(*children, sub->items, registry);
      into.push_back(std::move(sub));
    } else if (text_or(desc, "role", "") == "paste") {
      into.push_back(standard(StandardItem::Paste, std::move(label)));
    } else {
      into.push_back(ordinary_item(desc, registry));
    }
  }
}

// The standard items a menu of the given key ends with on this desktop.
void append_standard_items(const std::string& key, MenuItem& menu, std::map<std::string, std::string>& labels) {
  // Keys are matched exactly, and a menu with any other key gets nothing added.
  if (key == "Edit") {
    menu.items.push_back(separator());
    menu.items.push_back(standard(StandardItem::Cut, labels["cut"]));
    menu.items.push_back(standard(StandardItem::SelectAll, labels["selectAll"]));
  } else if (key == "File") {
    menu.items.push_back(separator());
    menu.items.push_back(standard(StandardItem::Quit, labels["quit"]));
  } else if (key == "View" || key == "rh-view") {
    menu.items.push_back(separator());
    menu.items.push_back(standard(StandardItem::Fullscreen, labels["fullscreen"]));
  }
}

std::shared_ptr<MenuItem> window_menu(std::map<std::string, std::string>& labels) {
  auto menu = submenu(labels["window"]);
  menu->items.push_back(standard(StandardItem::Minimize, labels["minimize"]));
  menu->items.push_back(standard(StandardItem::Maximize, labels["zoom"]));
  menu->items.push_back(separator());
  auto close = std::make_shared<MenuItem>();
  // This item is not in the registry, so page states do not touch it; on_menu_event knows it by
  // this id.
  close->id = kCloseWindowId;
  close->label = labels["close"];
  try {
    close->accel = parse_accelerator(kCloseWindowAccel);
  } catch (const AcceleratorError&) {
    // An accelerator the desktop cannot take leaves the item without one.
  }
  menu->items.push_back(std::move(close));
  return menu;
}

}  // namespace

std::string menu_language(const json& model) {
  // A model that is a bare array has no "lang" field and so gives "en".
  return text_or(model, "lang", "") == "ko" ? "ko" : "en";
}

std::map<std::string, std::string> role_labels(const std::string& lang) {
  std::map<std::string, std::string> labels;
  // Callers read the map with labels["…"], which makes an empty text for a missing key. A key
  // misspelt here or there therefore shows up as an item without a label, not as an error.
  for (const auto& role : kRoleLabels) labels[role.key] = lang == "ko" ? role.ko : role.en;
  return labels;
}

BuiltMenu build_native_menu(const json& model, const std::string& lang) {
  auto labels = role_labels(lang);
  BuiltMenu built{std::make_shared<NativeMenu>(), {}};
  // The model may be the list of menus itself or an object that holds it under "menus"; anything
  // else yields a bar with the Window menu alone.
  const json* menus = model.is_array() ? &model : array_at(model, "menus");
  std::vector<std::shared_ptr<MenuItem>> help;
  if (menus) {
    for (const auto& desc : *menus) {
      std::string key = text_or(desc, "key", "");
      // A menu without a label shows its key.
      auto menu = submenu(text_or(desc, "label", key));
      if (const json* items = array_at(desc, "items")) build_items(*items, menu->items, built.registry);
      append_standard_items(key, *menu, labels);
      // Help goes last, after the Window menu, as desktop menu bars have it.
      (key == "Help" ? help : built.menu->bar).push_back(std::move(menu));
    }
  }
  // Menus sent as File, Help, Edit end up as File, Edit, Window, Help.
  built.menu->bar.push_back(window_menu(labels));
  for (auto& menu : help) built.menu->bar.push_back(std::move(menu));
  return built;
}

// Counts changed fields, not items: an enabled, unchecked check item given {"e": false, "c": true}
// adds 2, and the same states applied again add 0. Unknown ids are skipped, and items that
// `states` does not name keep their state.
int apply_menu_state(const MenuRegistry& registry, const json& states) {
  if (!states.is_object()) return 0;
  int changed = 0;
  for (const auto& [id, state] : states.items()) {
    auto it = registry.find(id);
    if (it == registry.end()) continue;
    MenuItem& item = *it->second;
    // A state is complete, not a difference: an empty object enables the item and, for a check
    // item, also clears its mark.
    bool enabled = !is_false(state, "e");
    if (item.enabled != enabled) {
      item.enabled = enabled;
      ++changed;
    }
    if (item.kind != MenuItem::Kind::Check) continue;
    bool checked = is_true(state, "c");
    if (item.checked != checked) {
      item.checked = checked;
      ++changed;
    }
  }
  return changed;
}

}  // namespace shell
