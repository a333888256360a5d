#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_window_layer.h"
#include "shell/commands/dispatch.h"
#include "shell/menu/menu_events.h"
#include "shell/menu/native_menu.h"
#include "shell/windows/windows.h"

namespace {

using json = nlohmann::json;
using Kind = shell::MenuItem::Kind;

std::vector<std::string> labels_of(const std::vector<std::shared_ptr<shell::MenuItem>>& items) {
  std::vector<std::string> labels;
  for (const auto& item : items) labels.push_back(item->kind == Kind::Separator ? "-" : item->label);
  return labels;
}

const json kFourMenus = json::parse(R"({"lang":"en","menus":[
  {"key":"File","label":"File","items":[{"id":"open","label":"Open…","accel":"CmdOrCtrl+O","register":true}]},
  {"key":"Help","label":"Help","items":[{"id":"about","label":"About"}]},
  {"key":"Edit","label":"Edit","items":[{"id":"undo","label":"Undo","accel":"CmdOrCtrl+Z","register":true},
                                       {"role":"paste","label":"Paste here"}]},
  {"key":"View","label":"View","items":[{"id":"zoomIn","label":"Zoom in","accel":"CmdOrCtrl+=","register":true},
      {"sep":true},
      {"label":"Menu style","items":[{"id":"styleRibbon","label":"Ribbon","check":true},
                                     {"id":"styleClassic","label":"Classic","check":true}]}]}
]})");

TEST(NativeMenu, LanguageComesFromTheModel) {
  struct Case {
    const char* model;
    const char* lang;
  };
  const Case cases[] = {
      {R"({"lang":"ko","menus":[]})", "ko"}, {R"({"lang":"KO","menus":[]})", "en"}, {R"({"menus":[]})", "en"},
      {R"([{"key":"File"}])", "en"},         {R"({"lang":5})", "en"},               {"42", "en"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::menu_language(json::parse(c.model)), c.lang) << c.model;
}

TEST(NativeMenu, BarHasTheStandardItemsWithWindowBeforeHelp) {
  auto built = shell::build_native_menu(kFourMenus, "en");
  const auto& bar = built.menu->bar;
  EXPECT_EQ(labels_of(bar), (std::vector<std::string>{"File", "Edit", "View", "Window", "Help"}));
  EXPECT_EQ(labels_of(bar[0]->items), (std::vector<std::string>{"Open…", "-", "Exit"}));
  EXPECT_EQ(labels_of(bar[1]->items), (std::vector<std::string>{"Undo", "Paste here", "-", "Cut", "Select All"}));
  EXPECT_EQ(labels_of(bar[2]->items), (std::vector<std::string>{"Zoom in", "-", "Menu style", "-", "Toggle Full Screen"}));
  EXPECT_EQ(labels_of(bar[3]->items), (std::vector<std::string>{"Minimize", "Zoom", "-", "Close Window"}));
  EXPECT_EQ(labels_of(bar[4]->items), (std::vector<std::string>{"About"}));
  EXPECT_EQ(bar[1]->items[1]->kind, Kind::Standard);
  EXPECT_EQ(bar[1]->items[1]->standard, shell::StandardItem::Paste);
  const auto& close = bar[3]->items[3];
  EXPECT_EQ(close->id, shell::kCloseWindowId);
  EXPECT_EQ(close->accel, (shell::Accelerator{shell::Accelerator::Ctrl | shell::Accelerator::Shift, "W"}));
  // Only the page's ordinary and check items are registered, submenus' included.
  std::vector<std::string> ids;
  for (const auto& [id, item] : built.registry) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<std::string>{"about", "open", "styleClassic", "styleRibbon", "undo", "zoomIn"}));
  EXPECT_EQ(built.registry.at("styleRibbon")->kind, Kind::Check);
  EXPECT_FALSE(built.registry.at("styleRibbon")->checked);
}

TEST(NativeMenu, KoreanLabelsAndTheEditorsViewMenu) {
  auto model = json::parse(R"({"lang":"ko","menus":[{"key":"rh-view","label":"보기","items":[]},
                                                     {"key":"Edit","items":[]}]})");
  auto built = shell::build_native_menu(model, "ko");
  const auto& bar = built.menu->bar;
  EXPECT_EQ(labels_of(bar), (std::vector<std::string>{"보기", "Edit", "창"}));
  EXPECT_EQ(labels_of(bar[0]->items), (std::vector<std::string>{"-", "전체 화면 켜기/끄기"}));
  EXPECT_EQ(labels_of(bar[1]->items), (std::vector<std::string>{"-", "오려 두기", "모두 선택"}));
  EXPECT_EQ(labels_of(bar[2]->items), (std::vector<std::string>{"최소화", "확대/축소", "-", "창 닫기"}));
}

TEST(NativeMenu, BareArrayIsTheMenusAndOddEntriesFallBackToDefaults) {
  auto model = json::parse(R"([{"key":"Tools","items":[{"accel":"F4"},{"id":7,"label":null},{"sep":false,"id":"x"}]},
                              {"label":"No key"}, 12])");
  auto built = shell::build_native_menu(model, "en");
  const auto& bar = built.menu->bar;
  EXPECT_EQ(labels_of(bar), (std::vector<std::string>{"Tools", "No key", "", "Window"}));
  EXPECT_EQ(bar[0]->items.size(), 3u);
  EXPECT_EQ(bar[0]->items[0]->id, "");
  EXPECT_EQ(bar[0]->items[0]->accel, (shell::Accelerator{0, "F4"}));
  EXPECT_EQ(bar[0]->items[1]->label, "");
  EXPECT_EQ(built.registry.size(), 2u) << "ids \"\" and \"x\"";
}

TEST(NativeMenu, UnregisteredAcceleratorsStayWithThePage) {
  auto model = json::parse(R"([{"key":"Comment","items":[
      {"id":"hl","label":"Highlight","accel":"H","register":false},
      {"id":"undo","label":"Undo","accel":"CmdOrCtrl+Z","register":false},
      {"id":"note","label":"Note","accel":"F4","register":true},
      {"id":"bad","label":"Bad","accel":"Ctrl+Nope","register":false}]}])");
  auto built = shell::build_native_menu(model, "en");
  EXPECT_FALSE(built.registry.at("hl")->accel);
  EXPECT_FALSE(built.registry.at("undo")->accel);
  EXPECT_FALSE(built.registry.at("bad")->accel) << "an accelerator not given to the item is not read";
  EXPECT_TRUE(built.registry.at("note")->accel);
}

TEST(NativeMenu, AnUnreadableAcceleratorStopsTheWholeBuild) {
  auto model = json::parse(R"([{"key":"File","items":[{"id":"a","label":"A","accel":"CmdOrCtrl+Banana"}]}])");
  EXPECT_THROW(shell::build_native_menu(model, "en"), shell::AcceleratorError);
}

TEST(Accelerator, PageAcceleratorsAreReadAndBadOnesRefused) {
  using A = shell::Accelerator;
  struct Case {
    const char* text;
    std::optional<A> parsed;
  };
  const Case cases[] = {
      {"CmdOrCtrl+Z", A{A::Ctrl, "Z"}},
      {"Shift+CmdOrCtrl+S", A{A::Ctrl | A::Shift, "S"}},
      {"CmdOrCtrl+Shift+W", A{A::Ctrl | A::Shift, "W"}},
      {"Shift+CmdOrCtrl+=", A{A::Ctrl | A::Shift, "="}},
      {"Shift+CmdOrCtrl+-", A{A::Ctrl | A::Shift, "-"}},
      {"CmdOrCtrl+0", A{A::Ctrl, "0"}},
      {"F4", A{0, "F4"}},
      {"f12", A{0, "F12"}},
      {"v", A{0, "V"}},
      {"Alt+Shift+Space", A{A::Alt | A::Shift, "Space"}},
      {"Super+Left", A{A::Super, "Left"}},
      {"CmdOrCtrl++", A{A::Ctrl, "+"}},
      {"ctrl+plus", A{A::Ctrl, "+"}},
      {"", std::nullopt},
      {"CmdOrCtrl+", std::nullopt},
      {"Shift", std::nullopt},
      {"Ctrl+Shift", std::nullopt},
      {"Hyper+K", std::nullopt},
      {"CmdOrCtrl+Banana", std::nullopt},
      {"F25", std::nullopt},
      {"F0", std::nullopt},
      {"Ctrl+ä", std::nullopt},
      {"A+B", std::nullopt},
  };
  for (const auto& c : cases) {
    if (c.parsed) {
      EXPECT_EQ(shell::parse_accelerator(c.text), *c.parsed) << c.text;
    } else {
      EXPECT_THROW(shell::parse_accelerator(c.text), shell::AcceleratorError) << c.text;
    }
  }
}

TEST(NativeMenu, StateMapEnablesDisablesAndChecksRegisteredItemsOnly) {
  auto built = shell::build_native_menu(kFourMenus, "en");
  auto& reg = built.registry;
  EXPECT_EQ(shell::apply_menu_state(reg, json::parse(R"({"undo":{"e":false},"styleRibbon":{"e":true,"c":true},
                                                         "nobody":{"e":false},"__closeWindow":{"e":false}})")),
            2);
  EXPECT_FALSE(reg.at("undo")->enabled);
  EXPECT_TRUE(reg.at("styleRibbon")->checked);
  // Defaults: enabled, unchecked; a value that is not a boolean counts as absent.
  EXPECT_EQ(shell::apply_menu_state(reg, json::parse(R"({"undo":{},"styleRibbon":{}})")), 2);
  EXPECT_TRUE(reg.at("undo")->enabled);
  EXPECT_FALSE(reg.at("styleRibbon")->checked);
  EXPECT_EQ(shell::apply_menu_state(reg, json::parse(R"({"undo":{"e":0},"styleRibbon":{"c":1},"open":null})")), 0);
  // A normal item has no check mark to set.
  shell::apply_menu_state(reg, json::parse(R"({"open":{"c":true}})"));
  EXPECT_FALSE(reg.at("open")->checked);
  EXPECT_EQ(shell::apply_menu_state(reg, json::parse("[1,2]")), 0);
}

// The two commands and the clicks, through the dispatcher as a page calls them.
struct MenuCommandsTest : ::testing::Test {
  shell::AppState state;
  test::FakeWindowLayer layer;
  shell::Shell sh{state, layer, "", ""};
  struct Answer {
    int status = 0;
    std::string body;
  };

  void SetUp() override { shell::open_window_with_files(sh, {"/a.pdf", "/b.pdf"}); }  // w1: t2 shown, t3

  Answer call(const std::string& command, const std::string& key, const std::string& text, const std::string& tab = "t2") {
    Answer answer;
    fw::IpcCall c;
    c.command = command;
    c.args = {{key, text}};
    c.window_label = "w1";
    c.webview_label = tab;
    c.responder = std::make_shared<fw::IpcResponder>([&answer](int status, std::string, fw::Bytes body) {
      answer.status = status;
      answer.body.assign(body.begin(), body.end());
    });
    EXPECT_TRUE(shell::dispatch_command(sh, std::move(c)));
    return answer;
  }
  std::string lang() {
    return state.lang.with([](auto& l) { return l; });
  }
  shell::TabRecord tab(const std::string& id) {
    return state.tabs.with([&](auto& tabs) { return tabs.at(id); });
  }
};

TEST_F(MenuCommandsTest, MenuSetKeepsTheMenuPerTabAndSetsTheLanguage) {
  EXPECT_EQ(lang(), "") << "no language before the first model";
  auto answer = call("menu_set", "model", kFourMenus.dump());
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "null");
  EXPECT_EQ(lang(), "en");
  ASSERT_TRUE(tab("t2").menu);
  EXPECT_EQ(tab("t2").menu->bar.size(), 5u);
  EXPECT_EQ(tab("t2").menu_items.size(), 6u);
  EXPECT_FALSE(tab("t3").menu) << "another tab's menu is its own";
  EXPECT_EQ(shell::apply_tab_menu(sh, "t2"), tab("t2").menu);

  call("menu_set", "model", R"({"lang":"ko","menus":[]})", "t3");
  EXPECT_EQ(lang(), "ko") << "the last tab that sent a model decides";
  EXPECT_EQ(tab("t3").menu->bar.size(), 1u);
}

TEST_F(MenuCommandsTest, MalformedModelsFailAndKeepWhatWasThere) {
  call("menu_set", "model", kFourMenus.dump());
  auto before = tab("t2").menu;
  struct Case {
    const char* model;
    const char* lang_after;
    const char* error_part;
  };
  const Case cases[] = {
      {"{not json", "en", "parse error"},
      {"", "en", "parse error"},
      {R"({"lang":"ko","menus":[{"key":"File","items":[{"id":"x","accel":"Ctrl+Nope"}]}]})", "ko", "Nope"},
  };
  for (const auto& c : cases) {
    auto answer = call("menu_set", "model", c.model);
    EXPECT_EQ(answer.status, 500) << c.model;
    EXPECT_NE(answer.body.find(c.error_part), std::string::npos) << answer.body;
    EXPECT_EQ(lang(), c.lang_after) << c.model;
    EXPECT_EQ(tab("t2").menu, before) << "the tab keeps its menu";
  }
}

TEST_F(MenuCommandsTest, MenuStateReachesRegisteredItemsAndANewModelDropsTheOldRegistry) {
  call("menu_set", "model", kFourMenus.dump());
  auto ribbon = tab("t2").menu_items.at("styleRibbon");
  EXPECT_EQ(call("menu_state", "items", R"({"styleRibbon":{"e":false,"c":true}})").status, 200);
  EXPECT_FALSE(ribbon->enabled);
  EXPECT_TRUE(ribbon->checked);
  EXPECT_EQ(call("menu_state", "items", R"({"styleRibbon":{}})").status, 200);
  EXPECT_TRUE(ribbon->enabled);
  EXPECT_FALSE(ribbon->checked);
  for (const char* junk : {"not json", "[]", "\"x\"", "null"}) EXPECT_EQ(call("menu_state", "items", junk).body, "null");

  call("menu_set", "model", R"([{"key":"File","items":[{"id":"open","label":"Open"}]}])");
  EXPECT_EQ(call("menu_state", "items", R"({"styleRibbon":{"e":false}})").status, 200);
  EXPECT_TRUE(ribbon->enabled) << "an item of the dropped model is not reached";
  EXPECT_EQ(tab("t2").menu_items.count("styleRibbon"), 0u);
}

TEST_F(MenuCommandsTest, ArgumentsMustBeText) {
  fw::IpcCall c;
  c.command = "menu_set";
  c.args = {{"model", json::object()}};
  c.webview_label = "t2";
  c.window_label = "w1";
  int status = 0;
  c.responder = std::make_shared<fw::IpcResponder>([&](int s, std::string, fw::Bytes) { status = s; });
  shell::dispatch_command(sh, std::move(c));
  EXPECT_EQ(status, 500);
}

TEST_F(MenuCommandsTest, ClicksGoToTheShownTabOfTheCurrentWindow) {
  shell::open_window_with_files(sh, {});  // w4 with t5
  layer.page_calls.clear();
  shell::on_menu_event(sh, "open");  // no current window: the first window record
  ASSERT_EQ(layer.page_calls.size(), 1u);
  EXPECT_EQ(layer.page_calls[0], std::make_tuple(std::string("t2"), std::string("__tarvoMenu"), std::string("\"open\"")));

  state.current_window.with([](auto& w) { w = "w4"; });
  shell::on_menu_event(sh, "say \"hi\"");
  EXPECT_EQ(layer.page_calls.back(),
            std::make_tuple(std::string("t5"), std::string("__tarvoMenu"), std::string(R"("say \"hi\"")")));
}

TEST_F(MenuCommandsTest, CloseWindowClosesTheCurrentWindowOnly) {
  shell::on_menu_event(sh, shell::kCloseWindowId);
  EXPECT_TRUE(layer.has_window("w1")) << "no current window: nothing";
  state.current_window.with([](auto& w) { w = "w1"; });
  shell::on_menu_event(sh, shell::kCloseWindowId);
  EXPECT_FALSE(layer.has_window("w1"));
}

TEST(MenuEvents, ClicksWithoutAnyWindowAreIgnored) {
  shell::AppState state;
  test::FakeWindowLayer layer;
  shell::Shell sh{state, layer, "", ""};
  shell::on_menu_event(sh, "open");
  shell::on_menu_event(sh, shell::kCloseWindowId);
  EXPECT_TRUE(layer.page_calls.empty());
}

}  // namespace
