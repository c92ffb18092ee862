/*
 * Drops one address from the saved Zub and saves the result, then forgets the sign-in cookie for
 * that address and wakes the waiter.
 */
#include <algorithm>

#include "commands/commands.hpp"
#include "pairing/saved_zub.hpp"
#include "shell/sign_in_cookie.hpp"

namespace zub::commands {

Outcome remove_address(shell::Shell& shell, const std::string& address) {
  {
    auto state = shell.state.lock();
    if (!state->zub) return std::unexpected("This app has no Zub yet.");
    auto& saved = state->zub->addresses;
    // This refuses only when the last address left is the one named; removing an address that is
    // not saved still saves and still clears its cookie.
    if (saved.size() == 1 && saved.front() == address) {
      return std::unexpected("Zub needs at least one address. To start over, forget this Zub.");
    }
    std::erase(saved, address);
    if (state->zub->last == address) state->zub->last.reset();
    // When the window shows this address, the phase returns to Looking so that another address is
    // tried.
    if (state->phase == shell::Phase(shell::Connected{address})) state->phase = shell::Looking{};
    if (auto written = pairing::save_zub(shell.saved_path, state->zub); !written) {
      return std::unexpected(std::move(written.error()));
    }
  }
  // The cookie store is reached only with the lock released.
  shell::forget_sign_in(shell.app, address);
  shell.wake.signal();
  return {};
}

}  // namespace zub::commands
