/*
 * Reads a proof answer as strict JSON in one of two shapes. The first is an array of exactly two
 * strings, key then signature. The second is an object whose "key" and "signature" members each
 * occur once and are strings.
 */
#include "zub/proof.hpp"

#include "zub/strict_json.hpp"

namespace zub::zub {

std::optional<ProofText> read_proof(std::string_view body) {
  const auto value = read_strict_json(body);
  if (!value) return std::nullopt;
  const nlohmann::json* key = nullptr;
  const nlohmann::json* signature = nullptr;
  if (value->is_array()) {
    if (value->size() != 2) return std::nullopt;
    key = &(*value)[0];
    signature = &(*value)[1];
  } else {
    key = sole_member(*value, "key");
    signature = sole_member(*value, "signature");
  }
  if (key == nullptr || signature == nullptr || !key->is_string() || !signature->is_string()) {
    return std::nullopt;
  }
  return ProofText{key->get<std::string>(), signature->get<std::string>()};
}

}  // namespace zub::zub
