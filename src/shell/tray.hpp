// The tray icon's tooltip and the inbox notifications.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.hpp"

namespace zub::shell {

// "Zub: {} waiting in your inbox" for a count above 0, else "Zub".
void set_tray_count(platform::Platform& app, std::optional<std::uint32_t> count);

// Tells the user how many new things came in since the last count.
void notify_growth(platform::Platform& app, std::uint32_t growth);

}  // namespace zub::shell
