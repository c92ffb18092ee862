/*
 * Tests the dispatcher that maps a command name and its JSON arguments onto a command. The name
 * must match exactly, and arguments are read and type-checked before the command body runs.
 * Without a managed shell, every command is refused. Errors come back as JSON strings in the
 * dispatcher's own wording.
 */
#include <gtest/gtest.h>

#include "commands/dispatch.hpp"
#include "harness.hpp"

namespace zub::testing {
namespace {

using nlohmann::json;

TEST(Dispatch, ANameMustMatchACommandExactly) {
  Harness harness;
  // Case, surrounding spaces, a suffix and the empty name all miss. Plain forget is refused too,
  // as the command is forget_zub.
  for (const std::string name : {"View", "view ", " view", "forget", "viewx", ""}) {
    EXPECT_EQ(harness.call(name), std::unexpected(json("Command " + name + " not found"))) << name;
  }
}

// A member the command does not declare is ignored rather than refused.
TEST(Dispatch, ACommandWithoutArgumentsIgnoresMembers) {
  Harness harness;
  EXPECT_EQ(harness.call("view", {{"address", "x"}}),
            R"({"phase":{"kind":"setup"},"zub":null,"from_hub":null,"hub_failure":null})");
}

// The missing-key refusal happens before any command runs, so the paired file is left exactly as
// it was.
TEST(Dispatch, AMissingAddressIsRefusedBeforeTheCommandRuns) {
  auto zub = start_zub();
  Harness harness({.zub = paired(zub.key(), {zub.address()})});
  for (const std::string command : {"find_zub", "add_address", "remove_address"}) {
    EXPECT_EQ(harness.call(command),
              std::unexpected(json("invalid args `address` for command `" + command +
                                   "`: command " + command + " missing required key address")));
  }
  EXPECT_EQ(harness.file_text(), pairing::pairing_text(paired(zub.key(), {zub.address()})));
}

TEST(Dispatch, AnAddressThatIsNoStringIsRefusedWithTheReadersWords) {
  Harness harness;
  const struct {
    json value;
    std::string found;
  } cases[] = {{5, "number"},
               {nullptr, "null"},
               {json::object(), "object"},
               {json::array(), "array"},
               {true, "boolean"}};
  // Each non-string JSON type is named in the reader's words: number, null, object, array or
  // boolean.
  for (const auto& c : cases) {
    EXPECT_EQ(harness.call("find_zub", {{"address", c.value}}),
              std::unexpected(json("invalid args `address` for command `find_zub`: type must be "
                                   "string, but is " +
                                   c.found)));
  }
}

// Commands go through a bare TestPlatform whose handler dispatches with no shell ever managed.
// tasks.stop() ends the runtime once the calls are done.
TEST(Dispatch, WithoutAShellEveryCommandIsRefused) {
  platform::testing::TestPlatform platform;
  runtime::Runtime tasks;
  platform.set_command_handler([&](platform::CommandCall& call) {
    return commands::dispatch_command(platform, tasks, call);
  });
  for (const std::string command : {"view", "find_zub", "forget_zub"}) {
    auto answer = platform.invoke(command, json::object());
    EXPECT_EQ(answer.get(),
              std::unexpected(json("state not managed for field `shell` on command `" + command +
                                   "`. You must call `.manage()` before using this command")));
  }
  tasks.stop();
}

}  // namespace
}  // namespace zub::testing
