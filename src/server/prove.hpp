// Proving that the server at an address holds a key.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>

#include "server/proven.hpp"
#include "server/why.hpp"
#include "server/zub_client.hpp"

namespace zub::server {

// A proof answer is about 150 bytes; a longer body is no proof.
inline constexpr std::size_t kMaxProofBody = 4 * 1024;

// Asks the address to sign a fresh challenge and checks the answer, and the key against
// expected_key when one is given. Blocks the calling task for at most the client's time-out.
[[nodiscard]] std::expected<Proven, Why> prove(
    const ZubClient& client, std::string_view address,
    std::optional<std::string_view> expected_key = std::nullopt);

}  // namespace zub::server
