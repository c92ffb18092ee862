/*
 * Puts WebKit's reason for a web process's end into words and logs one line naming the window.
 */
#include "platform/gtk/web_process.hpp"

#include <string>

#include "runtime/log.hpp"

namespace zub::platform::gtk {

std::string_view termination_reason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "it crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "it exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "the app ended it";
  }
  // Any value of the enum outside the three cases lands here.
  return "for a reason WebKit does not name";
}

// For a window labelled "main" whose process crashed: the web process of the window "main" ended:
// it crashed
void log_web_process_end(std::string_view window_label, WebKitWebProcessTerminationReason reason) {
  runtime::log_line("the web process of the window \"" + std::string(window_label) +
                    "\" ended: " + std::string(termination_reason(reason)));
}

}  // namespace zub::platform::gtk
