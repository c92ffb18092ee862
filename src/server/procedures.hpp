// The server's signed-in procedures under "/trpc/".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/zub_client.hpp"

namespace zub::server {

// The server's sign-in cookie.
inline constexpr std::string_view kSignInCookie = "__Host-zub";

// The Cookie header that carries the sign-in cookie's value.
std::string sign_in_cookie_header(std::string_view cookie_value);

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
[[nodiscard]] std::optional<Record> call_procedure(const ZubClient& client,
                                                   std::string_view address, std::string_view name,
                                                   std::string_view cookie_value);

// POST address + "/auth/sign-out" with the sign-in cookie; waits for it to end, drops the answer.
void sign_out(const ZubClient& client, std::string_view address, std::string_view cookie_value);

}  // namespace zub::server
