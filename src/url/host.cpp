// The host parser and serializer.
#include <algorithm>

#include "url/idna.hpp"
#include "url/ip_address.hpp"
#include "url/percent_encoding.hpp"
#include "url/url.hpp"

namespace zub::url {
namespace {

// These are the characters no host may hold, opaque or not. '%' is absent, so an opaque host may
// carry percent escapes.
bool is_forbidden_host_code_point(char c) {
  switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(char c) {
  const auto b = static_cast<unsigned char>(c);
  // A domain also refuses C0 controls, DEL and '%'. The check runs after decoding and IDNA, so
  // "%2F", which decodes to '/', is still caught.
  return is_forbidden_host_code_point(c) || b <= 0x1F || c == '%' || b == 0x7F;
}

std::expected<Host, std::string> parse_opaque_host(std::string_view input) {
  if (std::any_of(input.begin(), input.end(), is_forbidden_host_code_point)) {
    return std::unexpected("invalid host character");
  }
  // An empty opaque host is the empty host.
  Host host;
  if (input.empty()) return host;
  host.kind = HostKind::opaque;
  // The input is kept except for what the C0 control set encodes, which is percent-encoded.
  append_percent_encoded(host.name, input, EncodeSet::c0_control);
  return host;
}

}  // namespace

std::expected<Host, std::string> parse_host(std::string_view input, bool is_opaque) {
  // A bracketed host is IPv6 whether the scheme is opaque or not. The brackets are stripped before
  // parsing, and a lone "[" fails the ends_with test.
  if (input.starts_with('[')) {
    if (!input.ends_with(']')) return std::unexpected("invalid IPv6 address");
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::unexpected("invalid IPv6 address");
    Host host;
    host.kind = HostKind::ipv6;
    host.ipv6 = *address;
    return host;
  }
  if (is_opaque) return parse_opaque_host(input);
  if (input.empty()) return std::unexpected("empty host");
  std::string decoded;
  std::string_view domain = input;
  // Decoding runs only when a '%' is present, which spares a copy for the usual host.
  if (input.find('%') != std::string_view::npos) {
    decoded = percent_decode(input);
    domain = decoded;
  }
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return std::unexpected(std::move(ascii.error()));
  // IDNA mapping can turn a non-empty input into an empty one, so emptiness is checked again after
  // it.
  if (ascii->empty()) return std::unexpected("empty host");
  if (std::any_of(ascii->begin(), ascii->end(), is_forbidden_domain_code_point)) {
    return std::unexpected("invalid domain character");
  }
  // When ends_in_number holds, the host must parse as IPv4 or is refused; it never falls back to a
  // domain.
  if (ends_in_number(*ascii)) {
    const auto address = parse_ipv4(*ascii);
    if (!address) return std::unexpected("invalid IPv4 address");
    Host host;
    host.kind = HostKind::ipv4;
    host.ipv4 = *address;
    return host;
  }
  Host host;
  host.kind = HostKind::domain;
  host.name = std::move(*ascii);
  return host;
}

std::string Host::serialize() const {
  std::string out;
  switch (kind) {
    case HostKind::ipv4:
      append_ipv4(out, ipv4);
      break;
    case HostKind::ipv6:
      out += '[';
      append_ipv6(out, ipv6);
      out += ']';
      break;
    case HostKind::domain:
    // Domain, opaque and empty hosts all serialize as their stored name, unchanged.
    case HostKind::opaque:
    case HostKind::empty:
      out = name;
      break;
  }
  return out;
}

}  // namespace zub::url
