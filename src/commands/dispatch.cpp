/*
 * Routes a page's command call to its entry in the command table and answers the call.
 * dispatch_command finds the entry by name. For an entry marked as a task it moves the call into a
 * closure spawned on the runtime; any other entry runs on the calling thread. run fetches the
 * managed Shell and reads the `address` argument for entries that take one. It then calls the
 * entry's function and resolves the call with its value or rejects it with its error text.
 */
#include "commands/dispatch.hpp"

#include <algorithm>

#include "commands/command_table.hpp"

namespace zub::commands {
namespace {

using Json = nlohmann::json;

// nlohmann's messages begin with an id in brackets, which is no description for a page.
std::string without_id(std::string what) {
  // Example: "[x] type must be string" loses "[x] ", the erase running through end + 2; text with
  // no "] " after its bracket comes back whole.
  if (what.starts_with('[')) {
    if (const auto end = what.find("] "); end != std::string::npos) what.erase(0, end + 2);
  }
  return what;
}

std::expected<std::string, std::string> read_address(const Json& arguments,
                                                     std::string_view command) {
  // Both failure messages begin with this prefix, so a missing key and a wrongly typed value read
  // alike to the page.
  const std::string invalid = "invalid args `address` for command `" + std::string(command) + "`: ";
  if (!arguments.is_object() || !arguments.contains("address")) {
    return std::unexpected(invalid + "command " + std::string(command) +
                           " missing required key address");
  }
  // get<std::string> throws when the value is not a string, such as a number or null, and the
  // throw becomes an error value here.
  try {
    return arguments.at("address").get<std::string>();
  } catch (const Json::exception& mismatch) {
    return std::unexpected(invalid + without_id(mismatch.what()));
  }
}

// Looks up the Shell, reads the argument, runs the command and answers, all on this thread.
void run(platform::Platform& app, const CommandEntry& entry, platform::CommandCall& call) {
  const auto shell = app.managed<shell::Shell>();
  if (!shell) {
    call.reject(Json("state not managed for field `shell` on command `" + std::string(entry.name) +
                     "`. You must call `.manage()` before using this command"));
    return;
  }
  std::string address;
  // Commands that take no address run with an empty string.
  if (entry.takes_address) {
    auto read = read_address(call.arguments, entry.name);
    if (!read) {
      call.reject(Json(std::move(read.error())));
      return;
    }
    address = std::move(*read);
  }
  auto answer = entry.run(*shell, address);
  if (answer) {
    call.resolve(std::move(*answer));
  } else {
    call.reject(Json(std::move(answer.error())));
  }
}

}  // namespace

bool dispatch_command(platform::Platform& app, runtime::Runtime& tasks,
                      platform::CommandCall& call) {
  const auto& table = command_table();
  const auto entry = std::ranges::find(table, call.name, &CommandEntry::name);
  if (entry == table.end()) return false;
  if (entry->is_task) {
    // The call is moved into the closure, which owns it from here on, and the caller's object is
    // left moved-from; app is captured by reference.
    tasks.spawn(
        [&app, &entry = *entry, call = std::move(call)]() mutable { run(app, entry, call); });
  } else {
    run(app, *entry, call);
  }
  return true;
}

}  // namespace zub::commands
