#include "commands/commands.hpp"

namespace zub::commands {

Outcome sign_in_with_hub(shell::Shell& shell) {
  {
    auto state = shell.state.lock();
    if (state->zub) {
      return std::unexpected("This app already has a Zub. Forget it first to use another.");
    }
    // Pending before the navigation, so that the policy lets the hub's page in.
    state->hub_pending = true;
    state->candidate.reset();
    state->from_hub.reset();
    state->hub_failure.reset();
  }
  if (!shell.app.has_window(shell::kMain)) return std::unexpected("The window is gone.");
  const auto hub = url::Url::parse(shell.hub_url);
  if (!hub) return std::unexpected(hub.error());
  return shell.app.navigate(shell::kMain, *hub);
}

}  // namespace zub::commands
