/*
 * Runs the background update loop: update_task sweeps stale update folders, waits first_look, then
 * repeats looks until the runtime stops, with each look wrapped so that nothing it throws leaves
 * the loop. A look (update_once) builds a fresh Updater from the settings, checks, downloads, and
 * on any look but the first waits for the main window to go out of sight before it installs. Every
 * failure comes back as text for update_task to log, and a look that finds no newer version
 * returns success.
 */
#include "updates/update_task.hpp"

#include <exception>
#include <string_view>

#include "runtime/log.hpp"
#include "updates/private_folder.hpp"

namespace zub::updates {
namespace {

constexpr std::string_view kMainWindow = "main";

// A missing window and a failed question both count as out of sight.
bool main_window_visible(platform::Platform& app) {
  if (!app.has_window(kMainWindow)) return false;
  const auto visible = app.is_window_visible(kMainWindow);
  // A failed answer and a false answer both give false, so a platform error never blocks the
  // install forever.
  return visible && *visible;
}

// One look; a failure of any kind, thrown or returned, comes back as its text.
std::expected<void, std::string> guarded_look(platform::Platform& app,
                                              const runtime::Runtime& runtime,
                                              const UpdateSettings& settings, bool at_start,
                                              runtime::Clock::duration window_check) {
  try {
    return update_once(app, runtime, settings, at_start, window_check);
  } catch (const std::exception& failure) {
    // what() becomes the error text, so an exception from any layer of the look ends as one logged
    // line instead of ending the task.
    return std::unexpected(failure.what());
  } catch (...) {
    return std::unexpected("the look failed in an unknown way");
  }
}

}  // namespace

std::expected<void, std::string> update_once(platform::Platform& app,
                                             const runtime::Runtime& runtime,
                                             const UpdateSettings& settings, bool at_start,
                                             runtime::Clock::duration window_check) {
  // The Updater is rebuilt on each look, so a bad setting shows up as a failed look every time
  // rather than stopping the task.
  const auto updater = Updater::build(settings);
  if (!updater) return std::unexpected(updater.error());
  const auto update = updater->check();
  if (!update) return std::unexpected(update.error());
  if (!*update) return {};
  auto package = updater->download(**update);
  if (!package) return std::unexpected(package.error());

  if (!at_start) {
    // The window is tested again only after a full window_check sleep. A stop during the wait ends
    // the look with success and leaves the download unused; it goes with package when the function
    // returns.
    while (main_window_visible(app)) {
      runtime.sleep(window_check);
      if (runtime.stopping()) return {};
    }
  }
  runtime::log_line("installing version " + (*update)->version.text());
  return updater->install(app, **update, std::move(*package));
}

void update_task(platform::Platform& app, const runtime::Runtime& runtime, UpdateSettings settings,
                 UpdateTimes times) {
  if (const auto swept = remove_stale_folders(); !swept) {
    runtime::log_line("couldn't remove an old update folder: " + swept.error());
  }
  runtime.sleep(times.first_look);
  // at_start is true on the first pass only. The stop flag is tested before each look, so a stop
  // during a sleep ends the loop without another look.
  for (bool at_start = true; !runtime.stopping(); at_start = false) {
    if (const auto looked = guarded_look(app, runtime, settings, at_start, times.window_check);
        !looked) {
      runtime::log_line("couldn't check for a new version: " + looked.error());
    }
    // The wait starts when the look ends, so a slow download or a long wait for the window pushes
    // the next look later.
    runtime.sleep(times.between_looks);
  }
}

}  // namespace zub::updates
