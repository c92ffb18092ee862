// The command handler: the shell hands it every call of a page that passed the permission check.
#pragma once

#include "platform/command_call.hpp"
#include "platform/platform.hpp"
#include "runtime/runtime.hpp"

namespace zub::commands {

// Runs the command the call names and answers the page, on the event-loop thread or, for a
// command that waits for the network or the cookie store, as a task. Takes the call over and
// gives true when the name is a command's; false leaves the call to the shell untouched.
bool dispatch_command(platform::Platform& app, runtime::Runtime& tasks,
                      platform::CommandCall& call);

}  // namespace zub::commands
