/*
 * Parses the typed address and merges it into the current Zub's saved addresses. Only when the
 * list changed is it saved to shell.saved_path and the wake signal raised, so adding a duplicate
 * succeeds quietly.
 */
#include "addresses/addresses.hpp"
#include "commands/commands.hpp"
#include "pairing/saved_zub.hpp"

namespace zub::commands {

Outcome add_address(shell::Shell& shell, std::string_view text) {
  const auto address = addresses::parse_address(text);
  if (!address) return std::unexpected(address.error());
  auto state = shell.state.lock();
  if (!state->zub) return std::unexpected("This app has no Zub yet.");
  if (!addresses::merge_addresses(state->zub->addresses, {*address})) return {};
  if (auto saved = pairing::save_zub(shell.saved_path, state->zub); !saved) {
    return std::unexpected(std::move(saved.error()));
  }
  shell.wake.signal();
  return {};
}

}  // namespace zub::commands
