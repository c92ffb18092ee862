// The notification service (org.freedesktop.Notifications on the session bus), the opener
// service (GIO's default handler for a URI), and the session bus at exit. Event-loop thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace zub::platform::gtk {

// Sends the notification without waiting for the server's answer; fails without a session bus.
[[nodiscard]] Done send_notification(std::string_view app_name, std::string_view title,
                                     std::string_view body);

// Sends what is queued on the session bus, such as the answer to the menu click that quits.
void flush_session_bus();

// Opens the URI with the system's default handler for it, started without the environment
// variables named.
[[nodiscard]] Done open_with_system(std::string_view uri, const std::vector<std::string>& unset);

}  // namespace zub::platform::gtk
