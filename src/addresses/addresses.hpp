// Address rules: the normal form of a server address, which addresses may be contacted at all,
// how near an address is, and how new addresses join the saved list.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "addresses/kind.hpp"
#include "url/url.hpp"

namespace zub::addresses {

// The normal-form address for what the user typed, or the message to show.
[[nodiscard]] std::expected<std::string, std::string> parse_address(std::string_view text);
// The ASCII serialization of the URL's origin.
std::string origin_of(const url::Url& url);
// True when the app may contact the address at all: https, or http at 127.0.0.1.
bool may_hold_session(std::string_view address);
Kind address_kind(const url::Url& url);
// The kind of an address text; Internet when it does not parse.
Kind kind_of(std::string_view address);
// Appends the new addresses not yet saved and keeps the list in Kind order (stable).
// True when the list changed.
bool merge_addresses(std::vector<std::string>& saved, const std::vector<std::string>& added);

}  // namespace zub::addresses
