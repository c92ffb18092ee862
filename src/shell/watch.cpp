/*
 * Runs one watch cycle for a paired Zub at one address. It waits the watch interval and returns at
 * once when wait_or_wake returns true. It then proves the saved key at the address, retrying once
 * after a pause, and moves the phase from Connected back to Looking when both tries fail. With a
 * sign-in cookie it fetches the Zub's identity, merging and saving newly reported addresses, and
 * then its status, whose inbox count goes to the shared state and the tray. The key is copied out
 * under the lock, so the network calls run unlocked.
 */
#include <string>
#include <vector>

#include "addresses/addresses.hpp"
#include "pairing/saved_zub.hpp"
#include "server/procedures.hpp"
#include "server/prove.hpp"
#include "shell/loop.hpp"
#include "shell/sign_in_cookie.hpp"
#include "shell/tray.hpp"

namespace zub::shell {
namespace {

// The addresses a Zub reports that are https origins already in normal form.
std::vector<std::string> learnable(const std::vector<std::string>& reported) {
  std::vector<std::string> kept;
  for (const auto& address : reported) {
    // Only https addresses can be learnt; every other scheme is dropped before parsing.
    if (!address.starts_with("https://")) continue;
    const auto parsed = addresses::parse_address(address);
    // An address that parse_address changes in any way is dropped, so no address is stored in a
    // second spelling.
    if (parsed && *parsed == address) kept.push_back(address);
  }
  return kept;
}

void learn_addresses(Shell& shell, const std::string& key,
                     const std::vector<std::string>& reported) {
  const auto kept = learnable(reported);
  auto state = shell.state.lock();
  // The Zub may have been forgotten or replaced during the identity call; addresses are merged
  // only into the Zub whose key was just proven.
  if (!state->zub || state->zub->key != key) return;
  // The Zub is saved only when merge_addresses returns true.
  if (addresses::merge_addresses(state->zub->addresses, kept)) {
    // The learnt addresses stay in memory; the next watch cycle saves them again.
    (void)pairing::save_zub(shell.saved_path, state->zub);
  }
}

}  // namespace

void watch_cycle(Shell& shell, const std::string& address, const LoopTimes& times) {
  if (wait_or_wake(shell, times.watch_interval)) return;
  std::string key;
  {
    auto state = shell.state.lock();
    if (!state->zub) return;
    key = state->zub->key;
  }
  if (!zub::server::prove(shell.client, address, key)) {
    shell.tasks.sleep(times.retry_pause);
    if (!zub::server::prove(shell.client, address, key)) {
      auto state = shell.state.lock();
      // A phase that has moved on, or is connected elsewhere, is left alone; only a phase still
      // Connected to this address falls back.
      if (state->phase == Phase(Connected{address})) state->phase = Looking{};
      return;
    }
  }
  const auto cookie = sign_in_cookie_value(shell.app, address);
  if (!cookie) {
    // Without a cookie the count is cleared, so the next status has no earlier count to compare
    // against and notifies nothing.
    shell.state.lock()->inbox.reset();
    set_tray_count(shell.app, std::nullopt);
    return;
  }
  // A failed identity call does not stop the status call.
  if (const auto identity = zub::server::call_procedure<zub::server::ZubIdentity>(
          shell.client, address, "identity", *cookie)) {
    learn_addresses(shell, key, identity->addresses);
  }
  const auto status =
      zub::server::call_procedure<zub::server::ZubStatus>(shell.client, address, "status", *cookie);
  if (!status) return;
  std::optional<std::uint32_t> before;
  {
    auto state = shell.state.lock();
    before = state->inbox;
    state->inbox = status->inbox;
  }
  set_tray_count(shell.app, status->inbox);
  // Only growth notifies. For example, 3 then 5 notifies 2, while a first count after a reset or a
  // shrinking count notifies nothing.
  if (before && status->inbox > *before) notify_growth(shell.app, status->inbox - *before);
}

}  // namespace zub::shell
