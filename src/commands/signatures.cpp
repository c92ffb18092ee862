/*
 * Describes every command in the command table for the pages' bindings. Each description carries
 * an `address` text argument where the entry takes one, the entry's result type, and a text error
 * where it can fail. A named result type is entered into the registry along with the types it
 * refers to. require_unique_names ends the process with the start-failure code at the first
 * repeated name.
 */
#include <cstdlib>
#include <iostream>
#include <set>

#include "commands/command_table.hpp"
#include "commands/descriptions.hpp"
#include "platform/start_failure.hpp"

namespace zub::commands {

std::vector<CommandDescription> command_signatures(TypeRegistry& registry) {
  std::vector<CommandDescription> commands;
  for (const auto& entry : command_table()) {
    CommandDescription command{.name = std::string(entry.name), .is_task = entry.is_task};
    if (entry.takes_address) command.arguments.push_back({"address", TypeRef::text()});
    if (entry.result) {
      if (entry.result->shape == TypeRef::Shape::Named) enter_type(registry, entry.result->path);
      command.result = entry.result;
    }
    if (entry.can_fail) command.error = TypeRef::text();
    commands.push_back(std::move(command));
  }
  return commands;
}

void require_unique_names(const std::vector<CommandDescription>& commands) {
  std::set<std::string_view> seen;
  for (const auto& command : commands) {
    // insert gives false for a name already seen; for the names a, b, a, the process stops at the
    // second a.
    if (seen.insert(command.name).second) continue;
    std::cerr << "Command '" << command.name
              << "' is registered multiple times. Remove the duplicate registration.\n";
    std::exit(platform::kStartFailureExit);
  }
}

}  // namespace zub::commands
