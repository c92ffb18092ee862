// Checks shared by the tests of the search loop and the watch.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "harness.hpp"

namespace zub::testing {

inline nlohmann::json connected(const std::string& address) {
  return {{"kind", "connected"}, {"address", address}};
}

inline bool is_connected_to(Harness& harness, const std::string& address) {
  return harness.view()["phase"] == connected(address);
}

// How many requests for the path the Zub has received so far.
inline std::size_t count_of(const dev_zub::DevZub& zub, std::string_view path) {
  const auto seen = zub.seen();
  return std::ranges::count(seen, path, &dev_zub::SeenRequest::path);
}

}  // namespace zub::testing
