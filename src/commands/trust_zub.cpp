/*
 * Turns the candidate from find_zub into the saved Zub with that one address, sets the phase to
 * Looking and wakes the waiter.
 */
#include "commands/commands.hpp"
#include "pairing/saved_zub.hpp"

namespace zub::commands {

Outcome trust_zub(shell::Shell& shell) {
  auto state = shell.state.lock();
  // The candidate is taken out before the check, so it is used at most once; a failed save below
  // leaves it consumed, with state->zub already set.
  auto candidate = std::exchange(state->candidate, std::nullopt);
  if (!candidate) return std::unexpected("Find Zub first.");
  state->from_hub.reset();
  state->zub = pairing::SavedZub{
      .key = std::move(candidate->key), .addresses = {std::move(candidate->address)}, .last = {}};
  state->phase = shell::Looking{};
  if (auto saved = pairing::save_zub(shell.saved_path, state->zub); !saved) {
    return std::unexpected(std::move(saved.error()));
  }
  shell.wake.signal();
  return {};
}

}  // namespace zub::commands
