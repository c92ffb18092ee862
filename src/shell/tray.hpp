// The tray icon's tooltip and the inbox notifications.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/platform.hpp"

namespace zub::shell {

// The id of the app's one tray icon.
inline constexpr std::string_view kTrayIcon = "zub";

// "Zub: {} waiting in your inbox" for a count above 0, else "Zub".
void set_tray_count(platform::Platform& app, std::optional<std::uint32_t> count);

// Tells the user how many new things came in since the last count.
void notify_growth(platform::Platform& app, std::uint32_t growth);

}  // namespace zub::shell
