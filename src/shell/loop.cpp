/*
 * Drives the shell by phase. Setup waits for a wake-up, Connected runs a watch cycle, and Looking
 * or Unreachable runs a look over the saved addresses. A look copies the key and addresses under
 * the lock, searches without it, then either connects or records Unreachable and pauses.
 */
#include "shell/loop.hpp"

#include <variant>

#include "paths/look.hpp"

namespace zub::shell {
namespace {

// One look over the saved addresses, and what follows it.
void look(Shell& shell, const LoopTimes& times) {
  std::string key;
  std::vector<std::string> addresses;
  {
    auto state = shell.state.lock();
    if (!state->zub) return;
    key = state->zub->key;
    addresses = state->zub->addresses;
  }
  auto result = paths::first_proven(shell.tasks, shell.client, key, addresses);
  if (result) {
    connect_to(shell, *result);
    return;
  }
  {
    auto state = shell.state.lock();
    // A pairing forgotten or replaced during the look makes its outcome stale.
    if (!state->zub || state->zub->key != key) return;
    state->phase = Unreachable{std::move(result.error())};
  }
  show_home(shell);
  // A wake-up ends the pause early, and either way the loop looks again.
  wait_or_wake(shell, times.look_pause);
}

}  // namespace

bool wait_or_wake(Shell& shell, runtime::Clock::duration duration) {
  return shell.wake.wait(runtime::deadline_after(duration), shell.tasks.stop_token());
}

void shell_loop(std::shared_ptr<Shell> shell, LoopTimes times) {
  while (!shell->tasks.stopping()) {
    // The phase is copied out so the lock is released before any branch waits or touches the
    // network.
    const Phase phase = shell->state.lock()->phase;
    if (std::holds_alternative<Setup>(phase)) {
      wait_or_wake(*shell, runtime::Clock::duration::max());
    } else if (const auto* connected = std::get_if<Connected>(&phase)) {
      watch_cycle(*shell, connected->address, times);
    } else {
      look(*shell, times);
    }
  }
}

}  // namespace zub::shell
