#include "commands/command_table.hpp"

#include "commands/commands.hpp"
#include "shell/page_json.hpp"

namespace zub::commands {
namespace {

const std::string kNull = "null";

Answer nothing_or_message(Outcome outcome) {
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  return kNull;
}

std::vector<CommandEntry> build_table() {
  const auto view_type = TypeRef::named("zub_desktop_lib::shell::View");
  const auto found_type = TypeRef::named("zub_desktop_lib::shell::Found");
  return {
      {"view", false, false, view_type, false,
       [](shell::Shell& shell, const std::string&) -> Answer {
         return shell::to_json_text(view(shell));
       }},
      {"find_zub", true, true, found_type, true,
       [](shell::Shell& shell, const std::string& address) -> Answer {
         auto found = find_zub(shell, address);
         if (!found) return std::unexpected(std::move(found.error()));
         return shell::to_json_text(*found);
       }},
      {"trust_zub", false, false, std::nullopt, true,
       [](shell::Shell& shell, const std::string&) {
         return nothing_or_message(trust_zub(shell));
       }},
      {"sign_in_with_hub", false, false, std::nullopt, true,
       [](shell::Shell& shell, const std::string&) {
         return nothing_or_message(sign_in_with_hub(shell));
       }},
      {"add_address", false, true, std::nullopt, true,
       [](shell::Shell& shell, const std::string& address) {
         return nothing_or_message(add_address(shell, address));
       }},
      {"remove_address", true, true, std::nullopt, true,
       [](shell::Shell& shell, const std::string& address) {
         return nothing_or_message(remove_address(shell, address));
       }},
      {"look_again", false, false, std::nullopt, false,
       [](shell::Shell& shell, const std::string&) -> Answer {
         look_again(shell);
         return kNull;
       }},
      {"forget_zub", true, false, std::nullopt, true,
       [](shell::Shell& shell, const std::string&) {
         return nothing_or_message(forget_zub(shell));
       }},
  };
}

}  // namespace

const std::vector<CommandEntry>& command_table() {
  static const auto table = build_table();
  return table;
}

}  // namespace zub::commands
