// The Zub the hub lists under a hub id.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zub::hub {

struct Listed {
  std::string address;
  std::string key;

  friend bool operator==(const Listed&, const Listed&) = default;
};

// An object holding "address" and "key" once each as strings, in any order and beside other
// members, or an array of exactly two strings, the address first; nothing but white space
// around it.
[[nodiscard]] std::optional<Listed> read_listed(std::string_view body);

}  // namespace zub::hub
