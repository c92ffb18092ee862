/*
 * Window-level reactions: showing the main window, turning its close into a hide or a quit,
 * quitting, and building the addresses window.
 */
#include "lib/lib.hpp"
#include "shell/shell.hpp"

namespace zub::lib {
namespace {

constexpr std::string_view kAddresses = "addresses";

}  // namespace

void on_second_instance(platform::Desktop& app, const std::vector<std::string>&,
                        const std::string&) {
  show_main_window(app);
}

void show_main_window(platform::Desktop& app) {
  // Returns quietly when no main window exists, as before setup has built it.
  if (!app.has_window(shell::kMain)) return;
  (void)app.unminimize_window(shell::kMain);
  (void)app.show_window(shell::kMain);
  (void)app.focus_window(shell::kMain);
}

void handle_window_event(platform::Desktop& app, platform::WindowEvent& event) {
  if (event.label != shell::kMain || event.kind != platform::WindowEvent::Kind::CloseRequested) {
    return;
  }
  // Refused first, so the window survives whichever branch follows; quitting then ends the app on
  // its own.
  event.refuse_close();
  // Without a tray host nothing could bring the window back, nor quit: closing it quits.
  if (!app.has_tray_host()) {
    quit(app);
    return;
  }
  (void)app.hide_window(shell::kMain);
}

void quit(platform::Desktop& app) {
  app.exit(0);
}

// Its label matches the "addresses" that handle_menu checks, so a later menu click shows this
// window instead of building another.
void open_addresses_window(platform::Desktop& app) {
  (void)app.build_window(platform::WindowSpec{
      .label = std::string(kAddresses),
      .page = "index.html",
      .title = "Zub's addresses",
      .inner_size = {480, 560},
      .min_inner_size = {380, 420},
  });
}

}  // namespace zub::lib
