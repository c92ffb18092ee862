/*
 * Thin GIO wrappers for sending a desktop notification over the session bus, flushing that bus,
 * and launching a URI's default handler.
 */
#include "platform/gtk/desktop_services.hpp"

#include <gio/gio.h>

#include "platform/gtk/glib_ptr.hpp"

namespace zub::platform::gtk {

Done send_notification(std::string_view app_name, std::string_view title, std::string_view body) {
  ErrorSlot error;
  // The connection is adopted, so the reference taken here is dropped when the function returns.
  const auto bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!bus) return std::unexpected(error.message());
  const std::string name(app_name);
  const std::string summary(title);
  const std::string text(body);
  // No callback is given, so the server's reply and any error are never seen. Per the notification
  // spec, replaces-id 0 asks for a new notification, the icon is empty, there are no actions or
  // hints, and -1 means the server's default timeout.
  g_dbus_connection_call(
      bus.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.Notifications", "Notify",
      g_variant_new("(susssasa{sv}i)", name.c_str(), 0u, "", summary.c_str(), text.c_str(), nullptr,
                    nullptr, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  return {};
}

void flush_session_bus() {
  // Failures are ignored: with no bus there is nothing to flush.
  if (const auto bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr))) {
    g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
  }
}

Done open_with_system(std::string_view uri, const std::vector<std::string>& unset) {
  const auto launch = adopt(g_app_launch_context_new());
  // The unset variables apply only to the launched handler's environment, not to this process.
  for (const auto& name : unset) g_app_launch_context_unsetenv(launch.get(), name.c_str());
  ErrorSlot error;
  const std::string text(uri);
  if (!g_app_info_launch_default_for_uri(text.c_str(), launch.get(), error.out())) {
    return std::unexpected(error.message());
  }
  return {};
}

}  // namespace zub::platform::gtk
