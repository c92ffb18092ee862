/*
 * Turns typed text into a normalised server origin or a message for the user. White space is
 * trimmed, a missing scheme is supplied, and http "localhost" becomes 127.0.0.1. The origin is
 * accepted only if may_hold_session allows it. merge_addresses then folds accepted origins into
 * the saved list, nearest first.
 */
#include <algorithm>
#include <cstdint>

#include "addresses/addresses.hpp"
#include "url/utf8.hpp"

namespace zub::addresses {
namespace {

constexpr std::string_view kEnterAddress = "Enter Zub's address.";
constexpr std::string_view kNotAnAddress = "That doesn't look like an address.";
constexpr std::string_view kUseLoopbackNumber =
    "On this computer, Zub's address is 127.0.0.1 and its port, such as 127.0.0.1:3790.";
constexpr std::string_view kUseHttps =
    "Zub's address must start with https://. Plain http works only on this computer, at "
    "127.0.0.1.";

constexpr std::uint32_t kLoopback = 0x7f000001;

// Unicode White_Space.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

// The text without Unicode white space at either end. Invalid UTF-8 is read as U+FFFD, as the
// URL parser reads it.
std::string trim_white_space(std::string_view text) {
  const std::u32string code_points = url::decode_utf8(text);
  std::size_t first = 0;
  std::size_t last = code_points.size();
  while (first < last && is_white_space(code_points[first])) ++first;
  while (last > first && is_white_space(code_points[last - 1])) --last;
  std::string trimmed;
  trimmed.reserve(text.size());
  for (std::size_t i = first; i < last; ++i) url::append_utf8(trimmed, code_points[i]);
  return trimmed;
}

bool is_loopback_number(const url::Url& url) {
  return url.host() && url.host()->kind == url::HostKind::ipv4 && url.host()->ipv4 == kLoopback;
}

std::expected<url::Url, std::string> parse_as_typed(std::string_view text) {
  const auto fail = [] { return std::unexpected(std::string(kNotAnAddress)); };
  if (text.find("://") != std::string_view::npos) {
    auto url = url::Url::parse(text);
    if (!url) return fail();
    return std::move(*url);
  }
  auto https = url::Url::parse("https://" + std::string(text));
  if (!https) return fail();
  if (address_kind(*https) != Kind::ThisComputer) return std::move(*https);
  auto http = url::Url::parse("http://" + std::string(text));
  if (!http) return fail();
  return std::move(*http);
}

}  // namespace

std::expected<std::string, std::string> parse_address(std::string_view typed) {
  const std::string text = trim_white_space(typed);
  if (text.empty()) return std::unexpected(std::string(kEnterAddress));
  auto url = parse_as_typed(text);
  if (!url) return std::unexpected(url.error());

  const auto& host = url->host();
  if (url->scheme() == "http" && host && host->kind == url::HostKind::domain &&
      host->name == "localhost") {
    const url::Host loopback{
        .kind = url::HostKind::ipv4, .name = {}, .ipv4 = kLoopback, .ipv6 = {}};
    if (!url->replace_host(loopback)) return std::unexpected(std::string(kNotAnAddress));
  }

  std::string candidate = origin_of(*url);
  if (may_hold_session(candidate)) return candidate;
  if (url->scheme() == "http") {
    return std::unexpected(
        std::string(address_kind(*url) == Kind::ThisComputer ? kUseLoopbackNumber : kUseHttps));
  }
  return std::unexpected(std::string(kNotAnAddress));
}

std::string origin_of(const url::Url& url) {
  return url.origin().serialize();
}

bool may_hold_session(std::string_view address) {
  const auto url = url::Url::parse(address);
  if (!url) return false;
  return url->scheme() == "https" || (url->scheme() == "http" && is_loopback_number(*url));
}

bool merge_addresses(std::vector<std::string>& saved, const std::vector<std::string>& added) {
  // The copy lets the result report any change, including a reorder of an already saved list when
  // no new address was added.
  const std::vector<std::string> before = saved;
  for (const auto& address : added) {
    if (std::ranges::find(saved, address) == saved.end()) saved.push_back(address);
  }
  // The stable sort keeps the existing order within a kind, so a new local address lands after the
  // saved local ones but before every Internet address.
  std::ranges::stable_sort(saved, {}, [](const std::string& address) { return kind_of(address); });
  return saved != before;
}

}  // namespace zub::addresses
