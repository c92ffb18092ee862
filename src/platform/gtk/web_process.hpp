// The end of a web view's web process, which leaves the view without a page.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace zub::platform::gtk {

// WebKit's reason, in words.
std::string_view termination_reason(WebKitWebProcessTerminationReason reason);

// One line on standard error: the window's web process ended, and why.
void log_web_process_end(std::string_view window_label, WebKitWebProcessTerminationReason reason);

}  // namespace zub::platform::gtk
