#include "hub/listed.hpp"

#include "zub/strict_json.hpp"

namespace zub::hub {

std::optional<Listed> read_listed(std::string_view body) {
  const auto json = zub::read_strict_json(body);
  if (!json) return std::nullopt;
  if (json->is_array()) {
    if (json->size() != 2 || !(*json)[0].is_string() || !(*json)[1].is_string()) {
      return std::nullopt;
    }
    return Listed{(*json)[0].get<std::string>(), (*json)[1].get<std::string>()};
  }
  const auto* address = zub::sole_member(*json, "address");
  const auto* key = zub::sole_member(*json, "key");
  if (!address || !key || !address->is_string() || !key->is_string()) return std::nullopt;
  return Listed{address->get<std::string>(), key->get<std::string>()};
}

}  // namespace zub::hub
