// IPv4 and IPv6 address parsing and serialization as the URL Standard's host parser does it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zub::url {

using Ipv6Address = std::array<std::uint16_t, 8>;

// True when the last label (ignoring one trailing dot) is a number, which makes the whole host
// an IPv4 address that must parse.
bool ends_in_number(std::string_view input);
// Parses dotted IPv4 with its shorthands: fewer parts ("127.1"), hex ("0x7f") and octal ("017").
[[nodiscard]] std::optional<std::uint32_t> parse_ipv4(std::string_view input);
// Parses the text between the brackets: compression ("::") and a trailing embedded IPv4.
[[nodiscard]] std::optional<Ipv6Address> parse_ipv6(std::string_view input);

void append_ipv4(std::string& out, std::uint32_t address);
// Lower-case hex, the first longest run of two or more zero pieces compressed to "::".
void append_ipv6(std::string& out, const Ipv6Address& address);

}  // namespace zub::url
