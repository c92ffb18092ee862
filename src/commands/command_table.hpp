// The command list: each command's name, how it runs, what it reads and gives, and its body.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/descriptions.hpp"
#include "shell/shell.hpp"

namespace zub::commands {

// A command's answer: its result as compact JSON text, or its message.
using Answer = std::expected<std::string, std::string>;

struct CommandEntry {
  std::string_view name{};
  // Runs as a task of the runtime rather than on the event-loop thread.
  bool is_task{};
  // Reads the argument "address".
  bool takes_address{};
  // The result on success (none: nothing, JSON null) and whether it can fail with a text.
  std::optional<TypeRef> result{};
  bool can_fail{};
  std::function<Answer(shell::Shell&, const std::string& address)> run;
};

// The eight commands, in the order of the command list (manifest/command_list.hpp), which the
// permission tables share.
const std::vector<CommandEntry>& command_table();

}  // namespace zub::commands
