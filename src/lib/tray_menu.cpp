/*
 * Routes tray menu choices by id and shows the main window on a left click; an id it does not know
 * is ignored.
 */
#include <thread>

#include "commands/commands.hpp"
#include "lib/lib.hpp"
#include "shell/shell.hpp"

namespace zub::lib {

void handle_menu(platform::Desktop& app, std::string_view item_id) {
  if (item_id == "open") {
    show_main_window(app);
  } else if (item_id == "addresses") {
    if (app.has_window("addresses")) {
      (void)app.show_window("addresses");
      (void)app.focus_window("addresses");
    } else {
      // The build waits for the event loop, so it runs elsewhere; nothing waits for it.
      std::thread(open_addresses_window, std::ref(app)).detach();
    }
  } else if (item_id == "look") {
    // Looking again needs the managed Shell. When none is registered, only the window is shown.
    if (const auto shell = app.managed<shell::Shell>()) commands::look_again(*shell);
    show_main_window(app);
  } else if (item_id == "quit") {
    quit(app);
  }
}

// Any button other than the left one does nothing.
void handle_tray_click(platform::Desktop& app, const platform::TrayEvent& event) {
  if (event.button == platform::MouseButton::Left) show_main_window(app);
}

}  // namespace zub::lib
