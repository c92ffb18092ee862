// What the dev Zub answers to a proof request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dev-zub/dev_zub.hpp"
#include "dev-zub/key_pair.hpp"

namespace zub::dev_zub {

// The proof body for a request {"challenge":…,"address":…}, shaped by the tweaks; nothing when
// the request is not one (the challenge must be 32 bytes as key text).
std::optional<std::string> proof_answer(const KeyPair& keys, std::string_view request_body,
                                        const ProofTweaks& tweaks);

}  // namespace zub::dev_zub
