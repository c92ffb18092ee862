// An address passed over at the last look, and why.
#pragma once

#include <string>

#include "server/why.hpp"

namespace zub::paths {

struct Tried {
  std::string address{};
  zub::server::Why why{};

  friend bool operator==(const Tried&, const Tried&) = default;
};

}  // namespace zub::paths
