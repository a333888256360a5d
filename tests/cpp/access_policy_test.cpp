/*
 * Checks which commands the shipped access policy grants and which calls it lets through, then the
 * policy rules on their own. The first tests compare the embedded JSON with the program's command
 * table and try calls against it; the later ones mostly use policy_text, which builds a small
 * policy where a denial or a misspelt name can be put in. A call has to fit in four ways at once:
 * command, window label, web view label and origin.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "framework/embedded_files.h"
#include "framework/ipc.h"
#include "shell/access_policy.h"
#include "shell/commands/dispatch.h"

namespace {

// Differs from port 47615, which the cases below expect to be refused, so a policy that ignored
// its port argument would fail.
constexpr unsigned kServedPort = 51234;

const shell::AccessPolicy& shipped_policy() {
  // Built at first use and shared by the tests, which can only read it.
  static const shell::AccessPolicy policy(fw::embedded_text("config/access-policy.json"), kServedPort);
  return policy;
}

TEST(AccessPolicy, GrantsExactlyTheProgramsCommandsAndTheTwoWindowCommands) {
  std::set<std::string> expected{fw::kStartDragging, fw::kToggleMaximize};
  for (const auto& c : shell::command_table()) expected.emplace(c.name);
  // The two window commands plus 34 from the table. A set drops duplicates, so a name listed twice
  // would also make the count fall short. A new command needs this number raised as well as a
  // policy entry.
  EXPECT_EQ(expected.size(), 36u);
  EXPECT_EQ(shipped_policy().commands(), expected);
}

TEST(AccessPolicy, EveryProgramCommandHasItsAllowAndDenyPermission) {
  auto data = nlohmann::json::parse(fw::embedded_text("config/access-policy.json"));
  const auto& permissions = data.at("permissions");
  // Two entries for each command, 68 for 34. Together with the lookups below, the count shows that
  // no permission is left over for a command the table lacks.
  EXPECT_EQ(permissions.size(), 2 * shell::command_table().size());
  for (const auto& c : shell::command_table()) {
    std::string name(c.name);
    const auto allow = shell::allow_permission(name), deny = shell::deny_permission(name);
    // Has to stop the test here: reading a missing key with [] from a const JSON object is
    // undefined.
    ASSERT_TRUE(permissions.contains(allow)) << allow;
    ASSERT_TRUE(permissions.contains(deny)) << deny;
    EXPECT_EQ(permissions[allow]["commands"]["allow"], nlohmann::json::array({name}));
    EXPECT_EQ(permissions[deny]["commands"]["deny"], nlohmann::json::array({name}));
  }
  // The loop builds its keys with these same functions, so the written-out names pin the format:
  // underscores become hyphens.
  EXPECT_EQ(shell::allow_permission("take_open_files"), "allow-take-open-files");
  EXPECT_EQ(shell::deny_permission("take_open_files"), "deny-take-open-files");
}

TEST(AccessPolicy, CallsAreAllowedOnlyFromTheProgramsWindowsTabsAndOrigins) {
  const std::string page = "http://localhost:" + std::to_string(kServedPort);
  struct Case {
    const char* command;
    const char* window;
    const char* webview;
    std::string origin;
    bool allowed;
  };
  // The refused rows sit close to accepted ones to show that matching is exact. The page's origin
  // with "/" or a further "0" after the port would pass a prefix comparison, "W1" differs only in
  // case, and "t2" with "w1" shows that windows and web views have separate patterns.
  const Case cases[] = {
      {"tab_list", "w1", "t2", page, true},
      {"take_open_files", "w14", "t27", page, true},
      {"stage_file", "w1", "t2", "tarvo://localhost", true},
      {fw::kStartDragging, "w1", "t2", page, true},
      {fw::kToggleMaximize, "w4", "t5", "tarvo://localhost", true},
      // The drag ghost and anything that is not one of the shell's labels.
      {"tab_list", "ghost", "ghost", page, false},
      {"tab_list", "ghost", "t2", page, false},
      {"tab_list", "w1", "ghost", page, false},
      {"tab_list", "x5", "t2", page, false},
      {"tab_list", "w1", "x5", page, false},
      {"tab_list", "", "", page, false},
      {"tab_list", "W1", "t2", page, false},
      {"tab_list", "t2", "w1", page, false},
      // Other origins: the default port instead of the served one, other hosts, schemes, paths.
      {"tab_list", "w1", "t2", "http://localhost:47615", false},
      {"tab_list", "w1", "t2", "http://127.0.0.1:" + std::to_string(kServedPort), false},
      {"tab_list", "w1", "t2", "https://localhost:" + std::to_string(kServedPort), false},
      {"tab_list", "w1", "t2", "http://localhost", false},
      {"tab_list", "w1", "t2", page + "/", false},
      {"tab_list", "w1", "t2", "http://localhost:" + std::to_string(kServedPort) + "0", false},
      {"tab_list", "w1", "t2", "http://evil.example", false},
      {"tab_list", "w1", "t2", "tarvo://evil", false},
      {"tab_list", "w1", "t2", "null", false},
      {"tab_list", "w1", "t2", "", false},
      // Commands that are not granted: near misses, framework services, window changes.
      {"tab_lists", "w1", "t2", page, false},
      {"revea", "w1", "t2", page, false},
      {"take_open_filess", "w1", "t2", page, false},
      {"window:close", "w1", "t2", page, false},
      {"window:set_title", "w1", "t2", page, false},
      {"window:set_position", "w1", "t2", page, false},
      {"dialog:open", "w1", "t2", page, false},
      {"opener:open_url", "w1", "t2", page, false},
      {"window:start_dragging ", "w1", "t2", page, false},
      {"", "w1", "t2", page, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shipped_policy().allows(c.command, c.window, c.webview, c.origin), c.allowed)
        << c.command << " " << c.window << " " << c.webview << " " << c.origin;
}

TEST(AccessPolicy, OriginsAreTheServedPageAndTheAssetScheme) {
  EXPECT_EQ(shipped_policy().origins(),
            (std::set<std::string>{"http://localhost:" + std::to_string(kServedPort), "tarvo://localhost"}));
  // The same configuration with another port accepts the origin refused above, so the port comes
  // from the constructor's argument.
  shell::AccessPolicy default_port(fw::embedded_text("config/access-policy.json"), 47615);
  EXPECT_TRUE(default_port.allows("tab_list", "w1", "t2", "http://localhost:47615"));
}

// A small policy of the same shape, for the rules themselves.
std::string policy_text(const nlohmann::json& capability_permissions) {
  // The definitions stay the same for each caller; the argument chooses which of them the
  // capability uses. In these initializer lists, braces holding only pairs that start with a
  // string become an object and other lists an array, so {"tab_list"} is an array of one name.
  nlohmann::json data = {
      {"permissions",
       {{"allow-tab-list", {{"commands", {{"allow", {"tab_list"}}}}}},
        {"deny-tab-list", {{"commands", {{"deny", {"tab_list"}}}}}},
        {"allow-reveal", {{"commands", {{"allow", {"reveal"}}}}}}}},
      {"framework",
       {{"framework:default", {{"commands", {{"allow", {fw::kToggleMaximize}}}}}},
        {"framework:allow-start-dragging", {{"commands", {{"allow", {fw::kStartDragging}}}}}}}},
      {"capability",
       {{"windows", {"w*"}}, {"webviews", {"t*"}}, {"origins", {"http://localhost:47615"}}, {"permissions", capability_permissions}}},
  };
  return data.dump();
}

TEST(AccessPolicy, ADenialWinsAndAFrameworkCommandNeedsItsPermission) {
  // tab_list is both allowed and denied, and drops out although its allowance is listed first. The
  // permission for dragging is defined in the policy but not listed here, so that command is
  // refused.
  shell::AccessPolicy denied(policy_text({"allow-tab-list", "allow-reveal", "deny-tab-list", "framework:default"}), 47615);
  EXPECT_EQ(denied.commands(), (std::set<std::string>{"reveal", fw::kToggleMaximize}));
  EXPECT_FALSE(denied.allows(fw::kStartDragging, "w1", "t2", "http://localhost:47615"));
  EXPECT_TRUE(denied.allows(fw::kToggleMaximize, "w1", "t2", "http://localhost:47615"));
}

TEST(AccessPolicy, AMisspeltPermissionStopsTheProgramInsteadOfDroppingACommand) {
  // "allow-tab-lst" is listed but defined nowhere, and the constructor throws instead of skipping
  // it.
  EXPECT_THROW(shell::AccessPolicy(policy_text({"allow-tab-list", "allow-tab-lst"}), 47615), std::runtime_error);
  // A policy without its sections must fail too, with whatever exception type.
  EXPECT_ANY_THROW(shell::AccessPolicy("{}", 47615));
}

TEST(AccessPolicy, LabelPatterns) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  };
  // A final star stands for any rest, even an empty one, so "w*" takes "w"; the start must still
  // fit, which rules out "xt2". Without a star the whole label must be equal, and an empty pattern
  // takes only an empty label.
  const Case cases[] = {
      {"w*", "w1", true}, {"w*", "w", true},      {"w*", "ghost", false}, {"w*", "", false},
      {"t*", "t2", true}, {"t*", "xt2", false},   {"ghost", "ghost", true}, {"ghost", "ghosts", false},
      {"*", "", true},    {"", "", true},          {"", "w1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::label_matches(c.pattern, c.label), c.matches) << c.pattern << " " << c.label;
}

}  // namespace
