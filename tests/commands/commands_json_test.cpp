// The pages' typed bindings are written from ui/commands.json; it must list the back end's
// commands as their descriptions do, so that neither side can drift from the other.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/descriptions.hpp"

namespace zub::commands {
namespace {

using Signature = std::pair<std::string, std::vector<std::string>>;

TEST(CommandsJson, ThePagesListTheCommandsAndArgumentsOfTheDescriptions) {
  std::ifstream file(ZUB_UI_COMMANDS_JSON);
  ASSERT_TRUE(file) << "cannot read " << ZUB_UI_COMMANDS_JSON;
  const auto list = nlohmann::json::parse(file);
  ASSERT_TRUE(list.is_array());
  std::vector<Signature> pages;
  for (const auto& command : list) {
    ASSERT_TRUE(command.is_object()) << command;
    ASSERT_EQ(command.size(), 2u) << command;
    pages.emplace_back(command.at("name").get<std::string>(),
                       command.at("args").get<std::vector<std::string>>());
  }

  TypeRegistry registry;
  std::vector<Signature> back_end;
  for (const auto& command : command_signatures(registry)) {
    std::vector<std::string> arguments;
    for (const auto& argument : command.arguments) arguments.push_back(argument.name);
    back_end.emplace_back(command.name, std::move(arguments));
  }
  EXPECT_EQ(pages, back_end);
}

}  // namespace
}  // namespace zub::commands
