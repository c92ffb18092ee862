#include "server/proof.hpp"

#include "json/strict_json.hpp"

namespace zub::server {

// Parses with read_occurrences and accepts an array of exactly two values or an object, taking the
// key first and the signature second.
std::optional<ProofText> read_proof(std::string_view body) {
  const auto value = json::read_occurrences(body);
  if (!value) return std::nullopt;
  const json::Json* key = nullptr;
  const json::Json* signature = nullptr;
  if (value->is_array()) {
    if (value->size() != 2) return std::nullopt;
    key = &(*value)[0];
    signature = &(*value)[1];
  } else {
    key = json::sole_member(*value, "key");
    signature = json::sole_member(*value, "signature");
  }
  // Both must be present and strings; an array of two numbers, or a missing member, fails here.
  if (key == nullptr || signature == nullptr || !key->is_string() || !signature->is_string()) {
    return std::nullopt;
  }
  return ProofText{key->get<std::string>(), signature->get<std::string>()};
}

}  // namespace zub::server
