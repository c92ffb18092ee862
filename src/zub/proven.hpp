// The result of a successful identity proof.
#pragma once

#include <string>

namespace zub::zub {

struct Proven {
  std::string address;
  std::string key;  // the verified key's key text

  friend bool operator==(const Proven&, const Proven&) = default;
};

}  // namespace zub::zub
