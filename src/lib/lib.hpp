// The app's start: run and the setup step, the tray menu and click, the windows' events and the
// addresses window.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/app_context.hpp"
#include "platform/desktop.hpp"
#include "runtime/runtime.hpp"

namespace zub::lib {

// Builds the application and runs its event loop; the process ends from there: 0 for an
// orderly end, 101 with one line on the standard error stream for a start-up failure.
[[noreturn]] void run();

// The body of the context thread (8 MiB stack): the application context from the manifest.
std::expected<manifest::AppContext, std::string> context_thread_main(
    manifest::PageAssets page_assets);

// Once, on the event-loop thread before any window exists: reads the pairing file, builds the
// Shell, the main window and the tray, and starts the search loop and the update task.
platform::Done setup(platform::Desktop& app, runtime::Runtime& tasks);

// A later launch of the app: its arguments and working directory change nothing.
void on_second_instance(platform::Desktop& app, const std::vector<std::string>& arguments,
                        const std::string& working_directory);

// Un-minimises, shows and focuses the main window; each failure is ignored.
void show_main_window(platform::Desktop& app);

// Closing the main window hides it, or quits when no tray host could bring it back; every other
// event is the shell's.
void handle_window_event(platform::Desktop& app, platform::WindowEvent& event);

// Ends the app as "Quit Zub" does: the shell's clean-up (window state saved, tray and
// single-instance listener let go), then exit code 0.
void quit(platform::Desktop& app);

// The tray menu's items by id.
void handle_menu(platform::Desktop& app, std::string_view item_id);

// A left click on the tray icon shows the main window.
void handle_tray_click(platform::Desktop& app, const platform::TrayEvent& event);

// Builds the addresses window; on a thread of its own. A failure is dropped.
void open_addresses_window(platform::Desktop& app);

}  // namespace zub::lib
