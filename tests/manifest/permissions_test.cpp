/*
 * Checks the permission layer from its pieces up: the app manifest made from the command list, how
 * command keys are formed, the label wildcard, the authority built for the app, and resolve run
 * over a hand-made shell that does offer commands. The AppAuthority fixture builds the real
 * authority for each test; offering_shell and authority_over build smaller ones so sets, repeated
 * grants, denials and unknown names can be tested.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "manifest/authority.hpp"
#include "manifest/command_list.hpp"
#include "manifest/permissions.hpp"
#include "manifest/wildcard.hpp"

namespace zub::manifest {
namespace {

// A std::string copy so it compares directly with manifest names held as strings.
const std::string kApp(app_manifest_key);

// The refusal text has the same form for every command, so tests build the expected message from
// the command alone.
std::string refusal(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

TEST(AppManifest, HasAnAllowAndADenyPermissionPerCommandAndNoSet) {
  const auto manifest = app_manifest(command_list);
  const std::tuple<std::string_view, std::string, std::string> expected[] = {
      {"add_address", "allow-add-address", "deny-add-address"},
      {"find_zub", "allow-find-zub", "deny-find-zub"},
      {"forget_zub", "allow-forget-zub", "deny-forget-zub"},
      {"look_again", "allow-look-again", "deny-look-again"},
      {"remove_address", "allow-remove-address", "deny-remove-address"},
      {"sign_in_with_hub", "allow-sign-in-with-hub", "deny-sign-in-with-hub"},
      {"trust_zub", "allow-trust-zub", "deny-trust-zub"},
      {"view", "allow-view", "deny-view"},
  };
  // Eight commands with one allow and one deny each give 16 permissions; identifiers swap
  // underscores for hyphens.
  EXPECT_EQ(manifest.permissions.size(), 16u);
  EXPECT_TRUE(manifest.sets.empty());
  for (const auto& [command, allow, deny] : expected) {
    ASSERT_TRUE(manifest.permissions.contains(allow)) << allow;
    ASSERT_TRUE(manifest.permissions.contains(deny)) << deny;
    EXPECT_EQ(manifest.permissions.at(allow).allow, std::vector<std::string>{std::string(command)});
    EXPECT_TRUE(manifest.permissions.at(allow).deny.empty());
    EXPECT_TRUE(manifest.permissions.at(deny).allow.empty());
    EXPECT_EQ(manifest.permissions.at(deny).deny, std::vector<std::string>{std::string(command)});
  }
}

// App commands keep their bare name; any other manifest gives "plugin:" plus its name without a
// leading "core:", then "|" and the command.
TEST(CommandKey, AppCommandsAreBareAndOthersArePluginKeys) {
  EXPECT_EQ(command_key(app_manifest_key, "find_zub"), "find_zub");
  EXPECT_EQ(command_key("core:window", "title"), "plugin:window|title");
  EXPECT_EQ(command_key("core:app", "version"), "plugin:app|version");
  EXPECT_EQ(command_key("window-state", "save_window_state"),
            "plugin:window-state|save_window_state");
  EXPECT_EQ(command_key("notification", "notify"), "plugin:notification|notify");
}

TEST(Wildcard, MatchesLabels) {
  const std::tuple<std::string_view, std::string_view, bool> cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "mai", false},
      {"main", "", false},
      {"", "", true},
      {"*", "", true},
      {"*", "anything", true},
      {"addr*", "addresses", true},
      {"addr*", "add", false},
      {"*es", "addresses", true},
      {"a*s*s", "addresses", true},
      {"a*x", "addresses", false},
      {"ma?n", "main", true},
      {"ma?n", "man", false},
      {"**", "x", true},
      {"*a*", "bab", true},
      {"?", "", false},
  };
  // "*" matches any run of characters, including none, and "?" exactly one; the whole label must
  // match, and case counts.
  for (const auto& [pattern, label, matches] : cases) {
    EXPECT_EQ(wildcard_match(pattern, label), matches) << pattern << " / " << label;
  }
}

class AppAuthority : public ::testing::Test {
 protected:
  void SetUp() override {
    auto built = build_authority();
    ASSERT_TRUE(built) << built.error();
    authority_ = std::move(*built);
  }
  std::expected<void, std::string> call(std::string_view command, std::string_view window,
                                        PageOrigin origin = PageOrigin::local) const {
    // The window name is passed as both labels of the call.
    return authority_.check({command, window, window, origin});
  }

  Authority authority_;
};

TEST_F(AppAuthority, CarriesTheAppsManifestAndTheShellsFourteen) {
  std::vector<std::string> names;
  // Manifest names come back in sorted order: the app's own, then the fourteen shell ones.
  for (const auto& [name, manifest] : authority_.manifests) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{kApp, "core", "core:app", "core:event", "core:image",
                                             "core:menu", "core:path", "core:resources",
                                             "core:tray", "core:webview", "core:window",
                                             "notification", "opener", "updater", "window-state"}));
  EXPECT_EQ(authority_.manifests.at("core").sets.at("default").members,
            (std::vector<std::string>{
                "core:path:default", "core:event:default", "core:window:default",
                "core:webview:default", "core:app:default", "core:image:default",
                "core:resources:default", "core:menu:default", "core:tray:default"}));
  // The shell manifests offer no permissions of their own, though each has a default set.
  for (const auto& [name, manifest] : authority_.manifests) {
    if (name != kApp) {
      EXPECT_TRUE(manifest.permissions.empty()) << name;
      EXPECT_TRUE(manifest.sets.contains("default")) << name;
    }
  }
}

TEST_F(AppAuthority, AllowsTheEightCommandsToMainAndAddressesOnly) {
  std::vector<std::string> keys;
  for (const auto& [key, entries] : authority_.allowed) {
    keys.push_back(key);
    // Each allowed command has a single entry: local pages, windows "addresses" and "main", and an
    // empty third list.
    EXPECT_EQ(entries, (std::vector<CommandEntry>{{PageOrigin::local, {"addresses", "main"}, {}}}))
        << key;
  }
  EXPECT_EQ(keys,
            (std::vector<std::string>{"add_address", "find_zub", "forget_zub", "look_again",
                                      "remove_address", "sign_in_with_hub", "trust_zub", "view"}));
  EXPECT_TRUE(authority_.denied.empty());
}

TEST_F(AppAuthority, TheAppsOwnPagesInEitherWindowMayCallEveryCommand) {
  for (const auto command : command_list) {
    EXPECT_TRUE(call(command, "main")) << command;
    EXPECT_TRUE(call(command, "addresses")) << command;
  }
}

TEST_F(AppAuthority, OtherOriginsAndOtherWindowsMayCallNothing) {
  for (const auto command : command_list) {
    EXPECT_EQ(call(command, "main", PageOrigin::remote), std::unexpected(refusal(command)));
    EXPECT_EQ(call(command, "addresses", PageOrigin::remote), std::unexpected(refusal(command)));
    // Window labels are matched exactly, so a different case, a trailing space or an empty label
    // is refused.
    for (const auto window : {"other", "Main", "main ", ""}) {
      EXPECT_EQ(call(command, window), std::unexpected(refusal(command))) << window;
    }
  }
}

TEST_F(AppAuthority, AdmitsTheAppsOwnPagesInItsTwoWindowsOnly) {
  for (const auto window : {"main", "addresses"}) {
    // admits accepts only local pages, and only in the two app windows.
    EXPECT_TRUE(authority_.admits(window, window, PageOrigin::local)) << window;
    EXPECT_FALSE(authority_.admits(window, window, PageOrigin::remote)) << window;
  }
  for (const auto window : {"other", "Main", "main ", ""}) {
    EXPECT_FALSE(authority_.admits(window, window, PageOrigin::local)) << window;
  }
}

TEST_F(AppAuthority, NoShellOrServiceCommandAndNoUnknownNameIsAllowed) {
  for (const auto command :
       {"plugin:window|get_all_windows", "plugin:window|set_title", "plugin:notification|notify",
        "plugin:opener|open_url", "plugin:updater|check", "plugin:window-state|save_window_state",
        "View", "view ", "", "allow-view"}) {
    // The shell manifests grant nothing, so shell commands are refused, as are near misses of
    // "view" and a permission identifier used as a command.
    EXPECT_EQ(call(command, "main"), std::unexpected(refusal(command))) << command;
  }
}

// A shell that does offer commands: the tables resolve groups, sets and denials as the
// decision expects.
Manifests offering_shell() {
  // Window offers three commands with an allow and a deny each; its default set grants two of
  // them, core's default includes window's default, and notification has an allow that core's
  // default does not reach.
  Manifests manifests;
  auto& window = manifests["core:window"];
  for (const auto command : {"get_all_windows", "internal_toggle_maximize", "set_title"}) {
    // The default set below refers to these permissions by their hyphenated identifiers.
    window.permissions[allow_permission(command)] = {{command}, {}};
    window.permissions[deny_permission(command)] = {{}, {command}};
  }
  window.sets["default"] = {{"allow-get-all-windows", "allow-internal-toggle-maximize"}};
  manifests["core"].sets["default"] = {{"core:window:default"}};
  manifests["notification"].permissions["allow-notify"] = {{"notify"}, {}};
  manifests["notification"].sets["default"] = {{"allow-notify"}};
  manifests[kApp] = app_manifest(command_list);
  return manifests;
}

Authority authority_over(Manifests manifests, const std::vector<Capability>& capabilities) {
  // Resolves the capabilities against the given manifests into allowed and denied tables, then
  // builds an Authority from the manifests and those tables.
  auto tables = resolve(manifests, capabilities);
  EXPECT_TRUE(tables) << tables.error();
  return {std::move(manifests), std::move(tables->allowed), std::move(tables->denied)};
}

// "core:default" expands through "core:window:default" to two window commands, while the bare
// "allow-view" names the app's permission; set_title and notify stay refused.
TEST(Resolve, ExpandsSetsIntoTheirGroupsCommands) {
  const auto authority = authority_over(
      offering_shell(), {{{"main", "addresses"}, {}, {"core:default", "allow-view"}}});
  std::vector<std::string> keys;
  for (const auto& [key, entries] : authority.allowed) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"plugin:window|get_all_windows",
                                            "plugin:window|internal_toggle_maximize", "view"}));
  const Call get_all{"plugin:window|get_all_windows", "main", "main", PageOrigin::local};
  const Call set_title{"plugin:window|set_title", "main", "main", PageOrigin::local};
  const Call notify{"plugin:notification|notify", "main", "main", PageOrigin::local};
  EXPECT_TRUE(authority.check(get_all));
  EXPECT_EQ(authority.check(set_title), std::unexpected(refusal(set_title.command)));
  EXPECT_EQ(authority.check(notify), std::unexpected(refusal(notify.command)));
  // A grant holds only for local pages, so the same call from a remote page fails.
  EXPECT_FALSE(authority.check({get_all.command, "main", "main", PageOrigin::remote}));
}

TEST(Resolve, AGrantReachedTwiceGivesOneEntry) {
  const auto authority = authority_over(
      offering_shell(),
      {{{"main"},
        {},
        {"core:default", "core:window:default", "core:window:allow-get-all-windows"}}});
  // The same grant reached through a nested set, a direct set and a single permission ends up as
  // one entry.
  EXPECT_EQ(authority.allowed.at("plugin:window|get_all_windows").size(), 1u);
}

TEST(Resolve, ADenyRefusesWhateverTheWindow) {
  const auto authority = authority_over(
      offering_shell(), {{{"main"}, {}, {"allow-view"}}, {{"other"}, {}, {"deny-view"}}});
  // The deny is recorded for the window named in its own capability.
  EXPECT_EQ(authority.denied.at("view"),
            (std::vector<CommandEntry>{{PageOrigin::local, {"other"}, {}}}));
  // A deny entry refuses the command in main as well, even though main was allowed view.
  EXPECT_EQ(authority.check({"view", "main", "main", PageOrigin::local}),
            std::unexpected(refusal("view")));
  // A deny entry holds only for its context: a page of another origin is refused by default.
  EXPECT_FALSE(authority.check({"view", "main", "main", PageOrigin::remote}));
}

TEST(Resolve, WebViewAndWindowPatternsEachSuffice) {
  const auto authority = authority_over(
      offering_shell(), {{{"addr*"}, {}, {"allow-view"}}, {{}, {"panel"}, {"allow-look-again"}}});
  // The capability's first list is matched against the call's first label and its second list
  // against the second; a match in the right position alone is enough, and the same label in the
  // other position is not.
  EXPECT_TRUE(authority.check({"view", "addresses", "x", PageOrigin::local}));
  EXPECT_FALSE(authority.check({"view", "main", "addresses", PageOrigin::local}));
  EXPECT_TRUE(authority.check({"look_again", "main", "panel", PageOrigin::local}));
  EXPECT_FALSE(authority.check({"look_again", "panel", "main", PageOrigin::local}));
}

TEST(Resolve, NamesThatNameNothingFail) {
  auto looping = offering_shell();
  // Sets "a" and "b" name each other, so expanding either comes back to itself.
  looping["core:window"].sets["a"] = {{"b"}};
  looping["core:window"].sets["b"] = {{"core:window:a"}};
  // Messages differ by case: an unknown bare permission, an unknown permission in a known
  // manifest, an unknown manifest with the "core:" prefix or without it, and a set that contains
  // itself.
  const std::pair<std::string, std::string> cases[] = {
      {"allow-nothing", "unknown permission allow-nothing"},
      {"core:window:allow-nothing", "unknown permission core:window:allow-nothing"},
      {"core:nothing:default", "unknown permission manifest core:nothing"},
      {"opener:default", "unknown permission manifest opener"},
      {"core:window:a", "permission set core:window:a contains itself"},
  };
  for (const auto& [identifier, message] : cases) {
    // Each identifier is tried alone in its own capability, so its error is the only one possible.
    const std::vector<Capability> capabilities = {{{"main"}, {}, {identifier}}};
    const auto tables = resolve(looping, capabilities);
    ASSERT_FALSE(tables) << identifier;
    EXPECT_EQ(tables.error(), message);
  }
}

}  // namespace
}  // namespace zub::manifest
