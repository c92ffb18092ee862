// Where the messages of the GLib-based libraries go.
#pragma once

#include "platform/platform.hpp"

namespace zub::platform::gtk {

// From now on, the warnings and notes of GLib, GTK, WebKit, dbusmenu, libsoup and the others go to
// GLib's debug log (shown with G_MESSAGES_DEBUG=all), not to the standard error stream, which is
// kept for the app's own lines; criticals and errors, which are faults, keep their level. This
// covers WebKit's helper processes too (libsoup runs in the network process), which write to the
// stream they inherit: a pipe read by a thread of this process. Fails only when that pipe cannot
// be set up; the helpers' messages then reach the standard error stream as they are.
Done send_library_warnings_to_debug_log();

}  // namespace zub::platform::gtk
