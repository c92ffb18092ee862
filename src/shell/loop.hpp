// The search loop: finds the paired Zub, shows it in the main window and watches it.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "runtime/runtime.hpp"
#include "server/proven.hpp"
#include "shell/shell.hpp"

namespace zub::shell {

// The loop's durations; the app uses these, tests shorter ones.
struct LoopTimes {
  // After a look that proved nothing.
  runtime::Clock::duration look_pause = std::chrono::seconds(5);
  // Between two watch cycles.
  runtime::Clock::duration watch_interval = std::chrono::seconds(10);
  // Before a failed proof of the connected address is tried again.
  runtime::Clock::duration retry_pause = std::chrono::seconds(2);
};

// The loop's task body. It runs until the runtime stops, which the app never asks for.
void shell_loop(std::shared_ptr<Shell> shell, LoopTimes times = {});

// Waits for the duration or a wake-up; true when a wake-up ended the wait. A duration whose end
// cannot be represented waits for a wake-up only.
bool wait_or_wake(Shell& shell, runtime::Clock::duration duration);

// After a look proved an address: carries the sign-in cookie over, records the connection and
// shows the Zub in the main window, unless the pairing changed meanwhile.
void connect_to(Shell& shell, const zub::server::Proven& proven);

// One cycle of watching the connected address: proves it again, learns addresses, reads the inbox.
void watch_cycle(Shell& shell, const std::string& address, const LoopTimes& times);

}  // namespace zub::shell
