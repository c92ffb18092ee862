/*
 * Checks the command descriptions that command_signatures builds and the TypeRegistry it fills:
 * the commands in order with their arguments and types, and each named type registered once under
 * its full path. It also checks the serialisation rules the pages' JSON follows, the leading blank
 * on every line of a description and the exit when a command name repeats.
 */
#include <gtest/gtest.h>

#include "commands/descriptions.hpp"
#include "platform/start_failure.hpp"

namespace zub::commands {
namespace {

TEST(Signatures, EightCommandsInTheListsOrder) {
  TypeRegistry registry;
  const auto commands = command_signatures(registry);
  const auto address = std::vector<ArgumentDescription>{{"address", TypeRef::text()}};
  const auto view = TypeRef::named("zub_desktop_lib::shell::View");
  const auto found = TypeRef::named("zub_desktop_lib::shell::Found");
  const auto text = TypeRef::text();
  // The whole list is compared, so reordering a command, renaming an argument or changing a type
  // all fail here.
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
  // Calling it twice must not register any type a second time.
  command_signatures(registry);
  command_signatures(registry);
  std::vector<std::pair<std::string, std::string>> entered;
  for (const auto& type : registry.types()) {
    // A path is its module path joined to the name with ::, for example zub_desktop_lib::shell
    // plus View.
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

// Phase is tagged by a kind member with kebab-case names, which gives {"kind":"setup"}. Why and
// Kind are untagged and kebab-case, which gives this-computer. View's members after phase are
// nullable, and zub is an optional ZubView.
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
  // Every description of every type, field and variant, as the registry holds them.
  std::vector<std::string> texts;
  for (const auto& type : registry.types()) {
    texts.push_back(type.description);
    for (const auto& field : type.fields) texts.push_back(field.description);
    for (const auto& variant : type.variants) {
      texts.push_back(variant.description);
      for (const auto& field : variant.fields) texts.push_back(field.description);
    }
  }
  // Counting the texts and extra lines shows the rule was actually checked, not passed by having
  // no text.
  std::size_t described = 0;
  std::size_t further_lines = 0;
  for (const auto& text : texts) {
    if (text.empty()) continue;
    ++described;
    EXPECT_EQ(text.front(), ' ') << text;
    // Each newline found must be followed by a space; the search resumes one past it.
    for (auto line = text.find('\n'); line != std::string::npos; line = text.find('\n', line + 1)) {
      ++further_lines;
      EXPECT_EQ(text.substr(line + 1, 1), " ") << text;
    }
  }
  // The rule has texts to hold for, some of more than one line.
  EXPECT_GT(described, 10u);
  EXPECT_GT(further_lines, 0u);
}

TEST(SignaturesDeathTest, ANameFoundTwiceStopsTheStart) {
  TypeRegistry registry;
  auto commands = command_signatures(registry);
  require_unique_names(commands);  // the real list passes
  // Appending a copy of entry 3 repeats sign_in_with_hub. EXPECT_EXIT runs the check in a child
  // process, and the dots in the expected message are escaped for the regex.
  commands.push_back(commands[3]);
  EXPECT_EXIT(require_unique_names(commands),
              ::testing::ExitedWithCode(platform::kStartFailureExit),
              "Command 'sign_in_with_hub' is registered multiple times\\. Remove the duplicate "
              "registration\\.");
}

}  // namespace
}  // namespace zub::commands
