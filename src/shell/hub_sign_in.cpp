/*
 * Runs a hub sign-in as a task. It looks the id up at the hub, requires the listed address to
 * match the origin the window was sent to, proves that address with the listed key, and
 * fingerprints the proven key. Either the proven server with its fingerprint or a message for the
 * user is written into the shared state under its lock. The home page is then shown so it can
 * render the candidate or the failure.
 */
#include "shell/hub_sign_in.hpp"

#include <expected>

#include "addresses/addresses.hpp"
#include "hub/lookup.hpp"
#include "keys/keys.hpp"
#include "server/prove.hpp"

namespace zub::shell {
namespace {

// The hub's server, proven and ready for the user's yes.
struct FromHub {
  zub::server::Proven proven;
  Found found;
};

std::expected<FromHub, std::string> sign_in(Shell& shell, const std::string& zub_id,
                                            const std::string& sent) {
  const auto listed = hub::look_up(shell.hub_client, shell.hub_url, zub_id);
  if (!listed) {
    if (listed.error() == hub::LookupFailure::NotListed) {
      return std::unexpected("Your Zub account doesn't list a Zub at that address.");
    }
    // Every lookup failure other than NotListed is reported as a connection problem.
    return std::unexpected("Couldn't reach your Zub account. Check the connection and try again.");
  }
  // Nothing goes to an address the hub did not send the window to.
  if (listed->address != sent) {
    return std::unexpected(
        "Your Zub account listed a different address than the one it sent this app to.");
  }
  // The proof uses the key the hub listed, not one offered by the server at that address.
  auto proven = zub::server::prove(shell.client, listed->address, listed->key);
  if (!proven) {
    return std::unexpected(
        "Your Zub didn't answer, or didn't prove it is the Zub your account lists. Check that "
        "Zub's computer is on, then try again.");
  }
  auto fingerprint = keys::fingerprint(proven->key);
  if (!fingerprint) return std::unexpected("Zub sent a key this app can't read.");
  return FromHub{.proven = std::move(*proven), .found = Found{sent, std::move(*fingerprint)}};
}

}  // namespace

void finish_hub_sign_in(std::string zub_id, url::Url return_url, std::shared_ptr<Shell> shell) {
  const auto sent = addresses::origin_of(return_url);
  // All network work finishes with no lock held, and the state is only checked and written
  // afterwards.
  auto outcome = sign_in(*shell, zub_id, sent);
  {
    auto state = shell->state.lock();
    // Paired meanwhile, forgotten, or another hub task delivered first: the outcome is stale.
    if (state->zub || !state->hub_pending) return;
    // This is cleared on either outcome, so a later task for the same sign-in finds nothing
    // pending and drops its result.
    state->hub_pending = false;
    if (outcome) {
      state->candidate = std::move(outcome->proven);
      state->from_hub = std::move(outcome->found);
    } else {
      state->hub_failure = std::move(outcome.error());
    }
  }
  show_home(*shell);
}

}  // namespace zub::shell
