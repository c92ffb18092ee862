/*
 * Builds the starting state, where a given pairing means Looking and none keeps the default phase,
 * Setup.
 */
#include "shell/shell_state.hpp"

namespace zub::shell {

ShellState ShellState::at_start(std::optional<pairing::SavedZub> zub) {
  ShellState state;
  if (zub) state.phase = Looking{};
  state.zub = std::move(zub);
  return state;
}

}  // namespace zub::shell
