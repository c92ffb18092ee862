/*
 * Snapshots the shared state under its lock into the View the pages read. The phase and hub fields
 * are copied; for a saved Zub it adds the key's fingerprint and, for each address, how near that
 * address is.
 */
#include "addresses/addresses.hpp"
#include "commands/commands.hpp"
#include "keys/keys.hpp"

namespace zub::commands {

shell::View view(shell::Shell& shell) {
  auto state = shell.state.lock();
  shell::View view{
      .phase = state->phase, .from_hub = state->from_hub, .hub_failure = state->hub_failure};
  if (state->zub) {
    // A key that gives no fingerprint shows an empty one instead of failing the whole view.
    shell::ZubView zub{.fingerprint = keys::fingerprint(state->zub->key).value_or("")};
    for (const auto& address : state->zub->addresses) {
      zub.addresses.push_back({address, addresses::kind_of(address)});
    }
    view.zub = std::move(zub);
  }
  return view;
}

}  // namespace zub::commands
