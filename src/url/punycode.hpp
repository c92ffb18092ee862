// Punycode (RFC 3492), the encoding of IDNA's "xn--" labels.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zub::url {

// Decodes the part of a label after "xn--". Fails on invalid input and on input so long that
// the quadratic algorithm would stall the caller.
[[nodiscard]] std::optional<std::u32string> punycode_decode(std::string_view input);
// Encodes a label (without the "xn--" prefix). Fails on overflow and on over-long labels.
[[nodiscard]] std::optional<std::string> punycode_encode(std::u32string_view input);

}  // namespace zub::url
