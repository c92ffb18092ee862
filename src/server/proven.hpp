// The result of a successful identity proof.
#pragma once

#include <string>

namespace zub::server {

struct Proven {
  std::string address;
  std::string key;  // the verified key's key text

  friend bool operator==(const Proven&, const Proven&) = default;
};

}  // namespace zub::server
