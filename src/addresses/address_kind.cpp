/*
 * Sorts a URL's host into one of four nearness kinds from its IPv4 number, its IPv6 number or its
 * domain name. Anything that names no machine or does not parse falls back to Internet.
 */
#include <algorithm>
#include <string>

#include "addresses/addresses.hpp"

namespace zub::addresses {
namespace {

Kind ipv4_kind(std::uint32_t address) {
  const unsigned a = address >> 24;
  const unsigned b = (address >> 16) & 0xff;
  if (a == 127) return Kind::ThisComputer;
  if (a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) ||
      (a == 169 && b == 254)) {
    return Kind::LocalNetwork;
  }
  if (a == 100 && b >= 64 && b <= 127) return Kind::PrivateNetwork;
  return Kind::Internet;
}

Kind ipv6_kind(const std::array<std::uint16_t, 8>& pieces) {
  static constexpr std::array<std::uint16_t, 8> loopback{0, 0, 0, 0, 0, 0, 0, 1};
  if (pieces == loopback) return Kind::ThisComputer;
  // Only the leading 48 bits, fd7a:115c:a1e0, are checked. This test must come before the fc00::/7
  // rule below, which that prefix would otherwise match.
  if (pieces[0] == 0xfd7a && pieces[1] == 0x115c && pieces[2] == 0xa1e0) {
    return Kind::PrivateNetwork;
  }
  if ((pieces[0] & 0xfe00) == 0xfc00 || (pieces[0] & 0xffc0) == 0xfe80) return Kind::LocalNetwork;
  return Kind::Internet;
}

Kind domain_kind(std::string_view domain) {
  std::string name(domain);
  while (!name.empty() && name.back() == '.') name.pop_back();
  std::ranges::transform(name, name.begin(), [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  });
  if (name == "localhost" || name.ends_with(".localhost")) return Kind::ThisComputer;
  if (name.ends_with(".ts.net")) return Kind::PrivateNetwork;
  // A single-label name such as "nas" counts as local network.
  if (name.find('.') == std::string::npos) return Kind::LocalNetwork;
  for (std::string_view suffix : {".local", ".lan", ".home", ".internal", ".home.arpa"}) {
    if (name.ends_with(suffix)) return Kind::LocalNetwork;
  }
  return Kind::Internet;
}

}  // namespace

Kind address_kind(const url::Url& url) {
  const auto& host = url.host();
  if (!host) return Kind::Internet;
  switch (host->kind) {
    case url::HostKind::ipv4:
      return ipv4_kind(host->ipv4);
    case url::HostKind::ipv6:
      return ipv6_kind(host->ipv6);
    case url::HostKind::empty:
      // As in "file:///x": the URL names no machine at all.
      return Kind::Internet;
    case url::HostKind::domain:
    case url::HostKind::opaque:
      break;
  }
  return domain_kind(host->name);
}

Kind kind_of(std::string_view address) {
  const auto url = url::Url::parse(address);
  return url ? address_kind(*url) : Kind::Internet;
}

}  // namespace zub::addresses
