// Where the messages of the GLib-based libraries go.
#pragma once

namespace zub::platform::gtk {

// From now on, the warnings, messages and notes that GLib, GTK, WebKit, dbusmenu and the other
// GLib-based libraries log in this process go to GLib's debug log (shown with
// G_MESSAGES_DEBUG=all), not to the standard error stream, which is kept for the app's own lines.
// Criticals and errors, which are faults, keep their level, and so does any message that ends the
// process (G_DEBUG=fatal-warnings, for one). The standard error stream stays the one the app was
// started with, for this process and the processes it starts: WebKit's helper processes (libsoup
// runs in the network process) write their own warnings there as they are, and so does the
// update installer with whatever it says.
void send_library_warnings_to_debug_log();

}  // namespace zub::platform::gtk
