// The command bridge's native side. A page asks through the bridge's DOM events, which the
// bridge script (in a script world of its own, so pages cannot reach the message handler
// directly) forwards with the URL of the page it runs in. Every message passes the permission
// check before the command handler sees it: only the app's own pages in the windows the
// permission tables name may call anything.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "manifest/authority.hpp"
#include "platform/command_call.hpp"

namespace zub::platform::gtk {

// Takes the call over and gives true when it names a command it runs.
using CommandHandler = std::function<bool(CommandCall&)>;

// Delivers the answer's JSON text to the calling page; from any thread, once.
using Reply = std::function<void(std::string)>;

struct BridgeWindow {
  std::string_view label;
  // The app's own origin with the path "/".
  std::string_view home;
  const manifest::Authority& authority;
  const CommandHandler& on_command;
};

// Handles one message of the bridge script: {"page": the page's URL, "call": the page's call as
// JSON text, {"id", "cmd", "args"}}. The answer is {"id": …, "ok": result} or
// {"id": …, "error": value}; a message that cannot be read is answered with null.
void handle_message(const BridgeWindow& window, std::string_view message, Reply reply);

// True when the URL is of the origin of home.
bool is_app_page(std::string_view home, std::string_view page);

}  // namespace zub::platform::gtk
