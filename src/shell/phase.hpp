// Where the main window is.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "paths/tried.hpp"

namespace zub::shell {

// The first run: the app has no Zub yet.
struct Setup {
  friend bool operator==(const Setup&, const Setup&) = default;
};
// Looking for an address that proves it is Zub.
struct Looking {
  friend bool operator==(const Looking&, const Looking&) = default;
};
// The window shows Zub at this address.
struct Connected {
  std::string address{};
  friend bool operator==(const Connected&, const Connected&) = default;
};
// No address proved itself at the last look; one entry per saved address, in list order.
struct Unreachable {
  std::vector<paths::Tried> tried{};
  friend bool operator==(const Unreachable&, const Unreachable&) = default;
};

using Phase = std::variant<Setup, Looking, Connected, Unreachable>;

}  // namespace zub::shell
