#include <gtest/gtest.h>

#include "commands/descriptions.hpp"

namespace zub::commands {
namespace {

TEST(Signatures, EightCommandsInTheListsOrder) {
  TypeRegistry registry;
  const auto commands = command_signatures(registry);
  const auto address = std::vector<ArgumentDescription>{{"address", TypeRef::text()}};
  const auto view = TypeRef::named("zub_desktop_lib::shell::View");
  const auto found = TypeRef::named("zub_desktop_lib::shell::Found");
  const auto text = TypeRef::text();
  const std::vector<CommandDescription> expected{
      {"view", false, {}, view, std::nullopt},
      {"find_zub", true, address, found, text},
      {"trust_zub", false, {}, std::nullopt, text},
      {"sign_in_with_hub", false, {}, std::nullopt, text},
      {"add_address", false, address, std::nullopt, text},
      {"remove_address", true, address, std::nullopt, text},
      {"look_again", false, {}, std::nullopt, std::nullopt},
      {"forget_zub", true, {}, std::nullopt, text},
  };
  EXPECT_EQ(commands, expected);
}

TEST(Signatures, EveryTypeNamedIsRegisteredOnceUnderItsFullPath) {
  TypeRegistry registry;
  command_signatures(registry);
  command_signatures(registry);
  std::vector<std::pair<std::string, std::string>> entered;
  for (const auto& type : registry.types()) {
    EXPECT_EQ(type.path, type.module_path + "::" + type.name);
    entered.emplace_back(type.path, type.module_path);
  }
  const std::vector<std::pair<std::string, std::string>> expected{
      {"zub_desktop_lib::shell::View", "zub_desktop_lib::shell"},
      {"zub_desktop_lib::shell::Phase", "zub_desktop_lib::shell"},
      {"zub_desktop_lib::paths::Tried", "zub_desktop_lib::paths"},
      {"zub_desktop_lib::zub::Why", "zub_desktop_lib::zub"},
      {"zub_desktop_lib::shell::ZubView", "zub_desktop_lib::shell"},
      {"zub_desktop_lib::shell::AddressView", "zub_desktop_lib::shell"},
      {"zub_desktop_lib::addresses::Kind", "zub_desktop_lib::addresses"},
      {"zub_desktop_lib::shell::Found", "zub_desktop_lib::shell"},
  };
  EXPECT_EQ(entered, expected);
}

TEST(Signatures, TheSerialisationRulesMatchThePagesJson) {
  TypeRegistry registry;
  command_signatures(registry);
  const auto* phase = registry.find("zub_desktop_lib::shell::Phase");
  ASSERT_NE(phase, nullptr);
  EXPECT_EQ(phase->tag, "kind");
  EXPECT_EQ(phase->rename_all, "kebab-case");
  for (const auto* path : {"zub_desktop_lib::zub::Why", "zub_desktop_lib::addresses::Kind"}) {
    EXPECT_EQ(registry.find(path)->rename_all, "kebab-case");
    EXPECT_EQ(registry.find(path)->tag, std::nullopt);
  }
  const auto* view = registry.find("zub_desktop_lib::shell::View");
  std::vector<std::pair<std::string, bool>> members;
  for (const auto& field : view->fields) members.emplace_back(field.name, field.nullable);
  EXPECT_EQ(members,
            (std::vector<std::pair<std::string, bool>>{
                {"phase", false}, {"zub", true}, {"from_hub", true}, {"hub_failure", true}}));
  EXPECT_EQ(view->fields[1].type,
            TypeRef::optional(TypeRef::named("zub_desktop_lib::shell::ZubView")));
}

TEST(Signatures, DescriptionTextsBeginWithABlankOnEveryLine) {
  TypeRegistry registry;
  command_signatures(registry);
  const auto* view = registry.find("zub_desktop_lib::shell::View");
  EXPECT_EQ(view->description, " What the app's own pages show.");
  EXPECT_EQ(view->fields[2].description,
            " The Zub the hub sent the window to, once it proved it holds the key the hub lists, "
            "until the user\n accepts it.");
  EXPECT_EQ(view->fields[0].description, "");
  const auto* why = registry.find("zub_desktop_lib::zub::Why");
  EXPECT_EQ(why->variants[3].name, "Plain");
  EXPECT_EQ(why->variants[3].description,
            " The address is plain http and is not this computer's own number, so the app never "
            "asks it and\n never sends it anything. `addresses::may_hold_session` has the rule.");
  const auto* kind = registry.find("zub_desktop_lib::addresses::Kind");
  std::vector<std::string> described;
  for (const auto& variant : kind->variants) {
    if (!variant.description.empty()) described.push_back(variant.name);
  }
  EXPECT_EQ(described, std::vector<std::string>{"PrivateNetwork"});
  EXPECT_EQ(registry.find("zub_desktop_lib::shell::ZubView")->description, "");
}

TEST(SignaturesDeathTest, ANameFoundTwiceStopsTheStart) {
  TypeRegistry registry;
  auto commands = command_signatures(registry);
  require_unique_names(commands);  // the real list passes
  commands.push_back(commands[3]);
  EXPECT_EXIT(require_unique_names(commands), ::testing::ExitedWithCode(101),
              "Command 'sign_in_with_hub' is registered multiple times\\. Remove the duplicate "
              "registration\\.");
}

}  // namespace
}  // namespace zub::commands
