/*
 * Builds, once, the table of page commands in the order manifest::command_list gives. Each name is
 * paired with its flags, its result type and a body that calls the command and turns the result
 * into JSON text, or a failure into its message. A listed name that has no body here throws
 * std::logic_error while the table is being built.
 */
#include "commands/command_table.hpp"

#include <stdexcept>

#include "commands/commands.hpp"
#include "manifest/command_list.hpp"
#include "shell/page_json.hpp"

namespace zub::commands {
namespace {

// The JSON text answered by commands whose success carries no value.
const std::string kNull = "null";

Answer nothing_or_message(Outcome outcome) {
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  return kNull;
}

// How the command with this name runs, what it reads and gives, and its body.
CommandEntry entry_for(std::string_view name) {
  // Designated initializers must follow CommandEntry's member order (name, is_task, takes_address,
  // result, can_fail, run), so fields may be left out but never reordered.
  if (name == "view") {
    return {.name = name,
            .result = TypeRef::named("zub_desktop_lib::shell::View"),
            .run = [](shell::Shell& shell, const std::string&) -> Answer {
              return shell::to_json_text(view(shell));
            }};
  }
  if (name == "find_zub") {
    return {.name = name,
            .is_task = true,
            .takes_address = true,
            .result = TypeRef::named("zub_desktop_lib::shell::Found"),
            .can_fail = true,
            .run = [](shell::Shell& shell, const std::string& address) -> Answer {
              auto found = find_zub(shell, address);
              if (!found) return std::unexpected(std::move(found.error()));
              return shell::to_json_text(*found);
            }};
  }
  if (name == "trust_zub") {
    // Commands that read no argument still receive the address string and ignore it.
    return {.name = name, .can_fail = true, .run = [](shell::Shell& shell, const std::string&) {
              return nothing_or_message(trust_zub(shell));
            }};
  }
  if (name == "sign_in_with_hub") {
    return {.name = name, .can_fail = true, .run = [](shell::Shell& shell, const std::string&) {
              return nothing_or_message(sign_in_with_hub(shell));
            }};
  }
  if (name == "add_address") {
    return {.name = name,
            .takes_address = true,
            .can_fail = true,
            .run = [](shell::Shell& shell, const std::string& address) {
              return nothing_or_message(add_address(shell, address));
            }};
  }
  if (name == "remove_address") {
    return {.name = name,
            .is_task = true,
            .takes_address = true,
            .can_fail = true,
            .run = [](shell::Shell& shell, const std::string& address) {
              return nothing_or_message(remove_address(shell, address));
            }};
  }
  if (name == "look_again") {
    // look_again cannot fail, so its entry leaves can_fail false and always answers null.
    return {.name = name, .run = [](shell::Shell& shell, const std::string&) -> Answer {
              look_again(shell);
              return kNull;
            }};
  }
  if (name == "forget_zub") {
    return {.name = name,
            .is_task = true,
            .can_fail = true,
            .run = [](shell::Shell& shell, const std::string&) {
              return nothing_or_message(forget_zub(shell));
            }};
  }
  throw std::logic_error("the command list names " + std::string(name) + ", which has no body");
}

std::vector<CommandEntry> build_table() {
  std::vector<CommandEntry> table;
  for (const auto name : manifest::command_list) table.push_back(entry_for(name));
  return table;
}

}  // namespace

const std::vector<CommandEntry>& command_table() {
  // As a function-local static, the table is built on the first call with thread-safe
  // initialisation. An exception from entry_for leaves it unbuilt, so the next call tries again.
  static const auto table = build_table();
  return table;
}

}  // namespace zub::commands
