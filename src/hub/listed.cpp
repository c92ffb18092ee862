/*
 * Reads the hub's listing body into an address and a key. It accepts either an array of two
 * strings or an object whose "address" and "key" members are strings.
 */
#include "hub/listed.hpp"

#include "json/strict_json.hpp"

namespace zub::hub {

std::optional<Listed> read_listed(std::string_view body) {
  const auto value = json::read_occurrences(body);
  if (!value) return std::nullopt;
  if (value->is_array()) {
    // Example: ["host", "k"] reads, while an array of three elements or one holding a number gives
    // nothing.
    if (value->size() != 2 || !(*value)[0].is_string() || !(*value)[1].is_string()) {
      return std::nullopt;
    }
    return Listed{(*value)[0].get<std::string>(), (*value)[1].get<std::string>()};
  }
  const auto* address = json::sole_member(*value, "address");
  const auto* key = json::sole_member(*value, "key");
  // Both members must be found by sole_member and be strings; otherwise the result is nothing.
  if (!address || !key || !address->is_string() || !key->is_string()) return std::nullopt;
  return Listed{address->get<std::string>(), key->get<std::string>()};
}

}  // namespace zub::hub
