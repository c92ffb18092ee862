// The changing part of the Shell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pairing/saved_zub.hpp"
#include "server/proven.hpp"
#include "shell/phase.hpp"
#include "shell/view.hpp"

namespace zub::shell {

struct ShellState {
  Phase phase{};
  std::optional<pairing::SavedZub> zub{};
  // The server waiting for the user's yes.
  std::optional<zub::server::Proven> candidate{};
  std::optional<Found> from_hub{};
  std::optional<std::string> hub_failure{};
  // The last inbox count the server reported; not shown by view.
  std::optional<std::uint32_t> inbox{};
  bool hub_pending = false;

  // The state at start: Looking with a pairing, else Setup.
  static ShellState at_start(std::optional<pairing::SavedZub> zub);
};

}  // namespace zub::shell
