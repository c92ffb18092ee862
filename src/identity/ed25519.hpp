// Strict Ed25519 verification (RFC 8032, pure variant): S below L, neither R nor A of small
// order, the cofactorless equation. Points decode with y taken modulo p, and an x of zero with
// the sign bit set stands for x = 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zub::identity {

using Bytes32 = std::array<std::uint8_t, 32>;
using SignatureBytes = std::array<std::uint8_t, 64>;

bool verify_signature(const Bytes32& key, const SignatureBytes& signature,
                      std::string_view message);

// The canonical encoding of the point an encoding decodes to, or nothing when no x exists for
// its y. Verification decodes A and R this way.
[[nodiscard]] std::optional<Bytes32> canonical_point(const Bytes32& encoding);

}  // namespace zub::identity
