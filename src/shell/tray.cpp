#include "shell/tray.hpp"

#include <string>

namespace zub::shell {

void set_tray_count(platform::Platform& app, std::optional<std::uint32_t> count) {
  const std::string text =
      count && *count > 0 ? "Zub: " + std::to_string(*count) + " waiting in your inbox" : "Zub";
  // A tooltip is a courtesy: without a tray icon there is nothing to tell.
  (void)app.set_tray_tooltip(kTrayIcon, text);
}

void notify_growth(platform::Platform& app, std::uint32_t growth) {
  const std::string body = growth == 1 ? "Something new is in your inbox."
                                       : std::to_string(growth) + " new things are in your inbox.";
  // The tooltip carries the count too; a desktop without notifications misses nothing else.
  (void)app.notify("Zub needs you", body);
}

}  // namespace zub::shell
