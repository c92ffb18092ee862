/*
 * Performs the one-time start: it finds the pairing file in the data folder, builds the Shell from
 * the hub address, the server clients and the saved pairing, registers it with the app, then
 * builds the main window and the tray and spawns the background tasks. A failing data folder,
 * pairing file, window or tray is returned as the Done error. A bad home address or an HTTP client
 * that cannot start ends the process through stop_start. Each step needs the ones before it, so an
 * early return leaves the later parts unbuilt.
 */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "hub/hub_settings.hpp"
#include "lib/lib.hpp"
#include "pairing/saved_zub.hpp"
#include "server/zub_client.hpp"
#include "shell/loop.hpp"
#include "shell/navigation.hpp"
#include "shell/shell.hpp"
#include "shell/tray.hpp"
#include "updates/update_task.hpp"

namespace zub::lib {
namespace {

// The page marker of every page the main window shows, the servers' pages included.
constexpr std::string_view kPageMarker =
    R"(Object.defineProperty(window, "__ZUB_DESKTOP__", { value: Object.freeze({ system: "Linux" }) });)";

// Strips every trailing slash, so "a/b//" becomes "a/b"; a text made only of slashes becomes
// empty.
std::string without_trailing_slashes(std::string_view text) {
  while (text.ends_with('/')) text.remove_suffix(1);
  return std::string(text);
}

// The update service's settings from the manifest; none when the service is not added.
std::optional<updates::UpdateSettings> update_settings(const platform::Desktop& app) {
  auto settings = app.service_settings("updater");
  if (!settings) return std::nullopt;
  return updates::UpdateSettings{std::move(*settings), app.version()};
}

// Only the watch interval is set, from the build-time ZUB_WATCH_INTERVAL_MS; every other field
// keeps LoopTimes' default.
shell::LoopTimes loop_times() {
  shell::LoopTimes times;
  times.watch_interval = std::chrono::milliseconds(ZUB_WATCH_INTERVAL_MS);
  return times;
}

// These ids are the ones handle_menu compares against, so renaming one here makes its item do
// nothing.
std::vector<platform::MenuEntry> tray_menu() {
  return {
      platform::MenuItem{"open", "Open Zub"},
      platform::MenuItem{"addresses", "Zub's addresses\u2026"},
      platform::MenuItem{"look", "Look for Zub again"},
      platform::MenuSeparator{},
      platform::MenuItem{"quit", "Quit Zub"},
  };
}

}  // namespace

platform::Done setup(platform::Desktop& app, runtime::Runtime& tasks) {
  const auto folder = app.data_folder();
  if (!folder) return std::unexpected(folder.error());
  const auto saved_path = *folder / "zub.json";

  auto home = url::Url::parse(app.home());
  if (!home) stop_start("a fixed address");

  auto saved = pairing::load_zub(saved_path);
  if (!saved) return std::unexpected(saved.error());

  auto client = zub::server::ZubClient::build();
  if (!client) stop_start("the HTTP client could not start");
  auto hub_client = zub::server::build_hub_client();
  if (!hub_client) stop_start("the HTTP client could not start");

  auto shell = std::make_shared<shell::Shell>(app, tasks, without_trailing_slashes(hub::kHubUrl),
                                              std::string(hub::kHubDomain), std::move(*hub_client),
                                              saved_path, std::move(*home), std::move(*client),
                                              shell::ShellState::at_start(std::move(*saved)));
  // Registered so that handlers holding no pointer to it, such as the tray menu's, can fetch it
  // with managed<Shell>().
  app.manage(shell);

  // Each callback holds its own copy of the shared pointer, so the Shell lives at least as long as
  // the window's handlers.
  auto main_window = app.build_window(platform::WindowOptions{
      .label = std::string(shell::kMain),
      .page = "index.html",
      .title = "Zub",
      .inner_size = {1120, 780},
      .min_inner_size = {380, 560},
      .init_script = std::string(kPageMarker),
      .on_navigation =
          [shell](const url::Url& url) { return shell::handle_navigation(shell, url); },
      .on_new_window = [shell](const url::Url& url) { shell::handle_new_window(*shell, url); },
      .never_requested =
          [shell](const url::Url& url) { return shell::is_awaited_hub_return(*shell, url); },
      .may_show = [shell](const url::Url& url) { return shell::may_show(*shell, url); },
      .page_instead_of_own = [shell] { return shell::connected_page(*shell); },
  });
  if (!main_window) return main_window;

  // The tray's handlers capture app by reference, so app must outlive the tray.
  auto tray = app.build_tray(platform::TrayOptions{
      .id = std::string(shell::kTrayIcon),
      .tooltip = "Zub",
      .menu = tray_menu(),
      .menu_on_left_click = false,
      .on_menu = [&app](std::string_view item_id) { handle_menu(app, item_id); },
      .on_event = [&app](const platform::TrayEvent& event) { handle_tray_click(app, event); },
      .icon = app.default_window_icon(),
  });
  if (!tray) return tray;

  tasks.spawn([shell] { shell::shell_loop(shell, loop_times()); });
  // The update task runs only when the manifest adds the updater service. It captures app and
  // tasks by reference.
  if (auto settings = update_settings(app)) {
    tasks.spawn([&app, &tasks, settings = std::move(*settings)]() mutable {
      updates::update_task(app, tasks, std::move(settings));
    });
  }
  return {};
}

}  // namespace zub::lib
