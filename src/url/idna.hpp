// Domain to ASCII: UTS 46 ToASCII with the settings the URL Standard uses for a host
// (CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength false; CheckBidi and CheckJoiners
// true; nontransitional processing).
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace zub::url {

// domain is UTF-8 (invalid sequences count as U+FFFD). The result may be empty, for a domain
// made only of ignored code points; the host parser refuses that.
[[nodiscard]] std::expected<std::string, std::string> domain_to_ascii(std::string_view domain);

}  // namespace zub::url
