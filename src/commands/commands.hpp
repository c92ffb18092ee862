// The eight commands the app's own pages call. Each failure is a message in final wording,
// which the pages show unchanged.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "shell/shell.hpp"
#include "shell/view.hpp"

namespace zub::commands {

using Outcome = std::expected<void, std::string>;

// On the event-loop thread: view, trust_zub, sign_in_with_hub, add_address, look_again.
// As tasks (they wait for the network or the cookie store): find_zub, remove_address, forget_zub.
shell::View view(shell::Shell& shell);
[[nodiscard]] std::expected<shell::Found, std::string> find_zub(shell::Shell& shell,
                                                                std::string_view address);
[[nodiscard]] Outcome trust_zub(shell::Shell& shell);
[[nodiscard]] Outcome sign_in_with_hub(shell::Shell& shell);
[[nodiscard]] Outcome add_address(shell::Shell& shell, std::string_view address);
[[nodiscard]] Outcome remove_address(shell::Shell& shell, const std::string& address);
void look_again(shell::Shell& shell);
[[nodiscard]] Outcome forget_zub(shell::Shell& shell);

}  // namespace zub::commands
