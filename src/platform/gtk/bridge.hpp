// The command bridge's native side. A page asks through the bridge's DOM events, which the
// bridge script (in a script world of its own, so pages cannot reach the message handler
// directly) forwards from the app's own pages only. Every message passes the permission check
// before the command handler sees it: only the app's own pages in the windows the permission
// tables name may call anything, and nothing else they send is read at all.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "manifest/authority.hpp"
#include "platform/command_call.hpp"

namespace zub::platform::gtk {

// A page's call names a command and holds an address at most: a few hundred bytes.
inline constexpr std::size_t kMaxCallBytes = 64 * 1024;
// A call is an object holding an object of arguments; deeper nesting is no call of the app's.
inline constexpr std::size_t kMaxCallDepth = 8;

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

// Handles one message of the bridge script: a page's call as JSON text, {"id", "cmd", "args"},
// from the page at the URL WebKit gives for the window's web view. The page's origin and the
// window's label are checked first; a call they do not admit, one longer than kMaxCallBytes or
// nested deeper than kMaxCallDepth, and one that cannot be read are answered with null without
// being read any further. Otherwise the answer is {"id": …, "ok": result} or
// {"id": …, "error": value}.
void handle_message(const BridgeWindow& window, std::string_view page, std::string_view message,
                    Reply reply);

// True when the URL is of the origin of home.
bool is_app_page(std::string_view home, std::string_view page);

}  // namespace zub::platform::gtk
