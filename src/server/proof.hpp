// The body a server answers to "/identity/proof", read before any decoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zub::server {

struct ProofText {
  std::string key;
  std::string signature;
};

// An object holding "key" and "signature" once each as strings, in any order and beside other
// members, or an array of exactly two strings, the key first.
[[nodiscard]] std::optional<ProofText> read_proof(std::string_view body);

}  // namespace zub::server
