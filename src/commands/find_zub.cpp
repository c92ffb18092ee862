/*
 * Checks a typed address for a Zub and, when one proves itself, keeps it as the candidate that
 * trust_zub accepts. find_zub refuses when a Zub is already saved, parses the text and asks the
 * server to prove its key. Each failure reason becomes a sentence for the page. On success it
 * stores the proof in the shared state under its lock and returns the address with the key's
 * fingerprint.
 */
#include "addresses/addresses.hpp"
#include "commands/commands.hpp"
#include "keys/keys.hpp"
#include "server/prove.hpp"

namespace zub::commands {
namespace {

std::string message_for(zub::server::Why why, const std::string& address) {
  switch (why) {
    case zub::server::Why::Silent:
      return "Nothing answered at " + address + ". Check the address, and that Zub is running.";
    // NotZub and AnotherZub share one message.
    case zub::server::Why::NotZub:
    case zub::server::Why::AnotherZub:
      return "Something answered at " + address +
             ", but it didn't prove it is a Zub. Check that this is one of the addresses Zub is "
             "set up to use, and that Zub is up to date.";
    case zub::server::Why::Plain:
      return address + " is plain http, which this app uses only at 127.0.0.1.";
  }
  // Reached only for a Why value none of the cases names, and gives an empty message.
  return {};
}

}  // namespace

std::expected<shell::Found, std::string> find_zub(shell::Shell& shell, std::string_view text) {
  // The lock is held only for this check and is released before the wait in prove.
  if (shell.state.lock()->zub) {
    return std::unexpected("This app already has a Zub. Forget it first to use another.");
  }
  const auto address = addresses::parse_address(text);
  if (!address) return std::unexpected(address.error());
  auto proven = zub::server::prove(shell.client, *address);
  if (!proven) return std::unexpected(message_for(proven.error(), *address));
  auto fingerprint = keys::fingerprint(proven->key);
  if (!fingerprint) return std::unexpected("Zub sent a key this app can't read.");
  // The candidate is written only after the key gave a fingerprint, so an unreadable key leaves
  // any earlier candidate in place.
  shell.state.lock()->candidate = std::move(*proven);
  return shell::Found{*address, std::move(*fingerprint)};
}

}  // namespace zub::commands
