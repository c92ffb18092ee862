// The scripts the shell places in the pages of its windows, at document start: in the top frame,
// but for the frame script.
#pragma once

#include <string>
#include <string_view>

namespace zub::platform::gtk {

// The script world of the bridge script; only scripts of this world see the message handler.
inline constexpr const char* kBridgeWorld = "zub-bridge";
// The message handler's name in that world.
inline constexpr const char* kBridgeHandler = "zub";

// The script world of the frame script, and the message handler only that world sees.
inline constexpr const char* kFrameWorld = "zub-frames";
inline constexpr const char* kFrameHandler = "zubFrame";

// In every frame, in the frame script's world: in a sub-frame, announces a link followed or a
// form sent that goes to that same frame, as "METHOD URL", just before it goes.
std::string frame_script();

// In the bridge's world: on the app's own pages, forwards every "zub:invoke" event of the page
// and sends the answer back as a "zub:answer" event. Other pages may call nothing, so their
// calls never leave the page: one short enough to read is refused there as the permission
// check would refuse it, and any other gets no answer.
std::string bridge_script(std::string_view app_scheme, std::string_view app_host);

// In the page's world: on the app's own pages only, defines the frozen global __ZUB_SHELL__,
// {invoke(cmd, args?, options?) → Promise, label}, which speaks to the bridge script.
std::string page_shell_script(std::string_view app_scheme, std::string_view app_host,
                              std::string_view label);

}  // namespace zub::platform::gtk
