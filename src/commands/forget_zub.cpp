/*
 * Forgets the paired Zub: it signs out at every saved address, resets the shared state to its
 * first-run value, saves that, and sends the window home. Without a pairing it only clears the
 * candidate and any hub sign-in before going home.
 */
#include "commands/commands.hpp"
#include "pairing/saved_zub.hpp"
#include "shell/forgetting.hpp"
#include "shell/tray.hpp"

namespace zub::commands {

Outcome forget_zub(shell::Shell& shell) {
  std::optional<pairing::SavedZub> paired;
  {
    auto state = shell.state.lock();
    // Copied so the key and addresses stay usable for sign-out after the lock is released.
    paired = state->zub;
  }
  if (!paired) {
    {
      auto state = shell.state.lock();
      state->candidate.reset();
      state->from_hub.reset();
      state->hub_failure.reset();
      state->hub_pending = false;
    }
    shell::show_home(shell);
    return {};
  }
  shell::sign_out_everywhere(shell, paired->key, paired->addresses);
  {
    auto state = shell.state.lock();
    // Whatever happened meanwhile, forgetting returns everything to the first run.
    *state = shell::ShellState{};
    // The reset state has no Zub, so this saves the absence of one.
    if (auto saved = pairing::save_zub(shell.saved_path, state->zub); !saved) {
      return std::unexpected(std::move(saved.error()));
    }
  }
  shell::show_home(shell);
  shell::set_tray_count(shell.app, std::nullopt);
  shell.wake.signal();
  return {};
}

}  // namespace zub::commands
