#include "platform/gtk/library_log.hpp"

#include <glib.h>

#include <atomic>
#include <cstring>

namespace zub::platform::gtk {
namespace {

constexpr auto kLowered = G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO;

// The levels that end the process as the log is set up; G_DEBUG=fatal-warnings adds warnings.
std::atomic<int> always_fatal{G_LOG_FATAL_MASK};

GLogLevelFlags lowered(GLogLevelFlags level) {
  if (!(level & kLowered) || (level & (G_LOG_FLAG_FATAL | always_fatal.load()))) return level;
  return static_cast<GLogLevelFlags>((level & ~kLowered) | G_LOG_LEVEL_DEBUG);
}

// g_log() calls: only the handler is told whether the message ends the process.
void log_lowered(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
  g_log_default_handler(domain, lowered(level), message, data);
}

bool from_log_handler(const GLogField* fields, gsize count) {
  for (gsize i = 0; i < count; ++i) {
    if (std::strcmp(fields[i].key, "GLIB_OLD_LOG_API") == 0) return true;
  }
  return false;
}

// Structured calls come straight here; what g_log() logged was lowered by the handler already
// and has lost its fatal flag on the way.
GLogWriterOutput write_lowered(GLogLevelFlags level, const GLogField* fields, gsize count,
                               gpointer data) {
  if (!from_log_handler(fields, count)) level = lowered(level);
  return g_log_writer_default(level, fields, count, data);
}

}  // namespace

void send_library_warnings_to_debug_log() {
  // GLib offers the mask only by setting it; it is put back at once.
  const GLogLevelFlags fatal =
      g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK));
  g_log_set_always_fatal(fatal);
  always_fatal = fatal;
  g_log_set_default_handler(log_lowered, nullptr);
  g_log_set_writer_func(write_lowered, nullptr, nullptr);
}

}  // namespace zub::platform::gtk
