/*
 * Sets the phase back to Looking and wakes the waiter; it does nothing without a saved Zub.
 */
#include "commands/commands.hpp"

namespace zub::commands {

void look_again(shell::Shell& shell) {
  auto state = shell.state.lock();
  if (!state->zub) return;
  state->phase = shell::Looking{};
  shell.wake.signal();
}

}  // namespace zub::commands
