// The background task that keeps the app up to date.
#pragma once

#include <chrono>
#include <expected>
#include <string>

#include "platform/platform.hpp"
#include "runtime/runtime.hpp"
#include "updates/updater.hpp"

namespace zub::updates {

struct UpdateTimes {
  runtime::Clock::duration first_look = std::chrono::seconds(20);
  runtime::Clock::duration between_looks = std::chrono::hours(6);
  runtime::Clock::duration window_check = std::chrono::seconds(60);
};

// Removes the update folders that earlier runs left behind long ago; then looks for an update
// first after first_look, then between_looks after the end of each look, and writes one line to
// the standard error stream for each look that fails. Runs until the runtime stops, which the
// app never does. The app and the runtime outlive the task.
void update_task(platform::Platform& app, const runtime::Runtime& runtime, UpdateSettings settings,
                 UpdateTimes times = {});

// One look. The first (at_start) installs an update at once; a later one downloads it and then
// waits, testing every window_check, until the main window is out of sight.
[[nodiscard]] std::expected<void, std::string> update_once(platform::Platform& app,
                                                           const runtime::Runtime& runtime,
                                                           const UpdateSettings& settings,
                                                           bool at_start,
                                                           runtime::Clock::duration window_check);

}  // namespace zub::updates
