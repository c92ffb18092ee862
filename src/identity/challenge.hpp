// The challenge a server signs to prove its key, and the exact bytes it signs.
#pragma once

#include <string>
#include <string_view>

namespace zub::identity {

// 32 fresh bytes from the system's random source as key text (43 characters).
// Throws std::runtime_error("the system gave no random bytes") when there is no random source.
std::string new_challenge();

// "zub-identity-v1", the challenge and the address, one per line, no line feed at the end.
std::string signed_message(std::string_view challenge, std::string_view address);

}  // namespace zub::identity
