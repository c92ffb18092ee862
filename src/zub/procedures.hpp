// The server's signed-in procedures under "/trpc/".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zub/zub_client.hpp"

namespace zub::zub {

// A reply holds an inbox count or the Zub's addresses: a few hundred bytes, seldom more.
inline constexpr std::size_t kMaxReplyBody = 16 * 1024;

struct ZubIdentity {
  std::vector<std::string> addresses;
};

struct ZubStatus {
  std::uint32_t inbox = 0;
};

// GET address + "/trpc/" + name with the sign-in cookie; nothing on any failure.
// Record is ZubIdentity for "identity" and ZubStatus for "status".
template <typename Record>
std::optional<Record> call_procedure(const ZubClient& client, std::string_view address,
                                     std::string_view name, std::string_view cookie_value);

// POST address + "/auth/sign-out" with the sign-in cookie; waits for it to end, drops the answer.
void sign_out(const ZubClient& client, std::string_view address, std::string_view cookie_value);

}  // namespace zub::zub
