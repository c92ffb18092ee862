// What the app relies on: origins, IPv4 shorthands, host replacement, copying path and query,
// the parser's own error descriptions, and UTF-8 that is not valid.
#include <gtest/gtest.h>

#include "url/url.hpp"

namespace zub::url {
namespace {

// Records a failure but does not stop the test when parsing fails, returning a default Url so the
// caller's own checks still run and fail.
Url parsed(std::string_view input, const Url* base = nullptr) {
  auto url = Url::parse(input, base);
  EXPECT_TRUE(url.has_value()) << input << ": " << (url ? "" : url.error());
  return url ? *url : Url{};
}

Host ipv4_host(std::uint32_t address) {
  Host host;
  host.kind = HostKind::ipv4;
  host.ipv4 = address;
  return host;
}

TEST(UrlOrigin, SerializesSchemeHostAndNonDefaultPort) {
  struct Case {
    std::string_view input;
    std::string_view origin;
  };
  // Default ports (443 for https, 80 for http) are dropped and others kept; credentials, path,
  // query and fragment never appear; hosts are lowercased and IPv6 compressed; faß becomes its
  // xn-- form; file and sc give null; a blob URL takes its inner URL's origin.
  for (const auto& [input, origin] : {
           Case{"https://Box.Example:443/a?b#c", "https://box.example"},
           Case{"HTTPS://user:pw@Box.Example:8443/", "https://box.example:8443"},
           Case{"http://127.0.0.1:3790/x?y", "http://127.0.0.1:3790"},
           Case{"http://[0:0::1]:80/", "http://[::1]"},
           Case{"https://xn--fa-hia.example/", "https://xn--fa-hia.example"},
           Case{"https://faß.example/", "https://xn--fa-hia.example"},
           Case{"file:///c:/x", "null"},
           Case{"sc://host/path", "null"},
           Case{"blob:https://box.example:8443/uuid", "https://box.example:8443"},
       }) {
    EXPECT_EQ(parsed(input).origin().serialize(), origin) << input;
  }
}

// The origin is flagged opaque, not only printed as null.
TEST(UrlOrigin, OfFileUrlIsOpaque) {
  const auto origin = parsed("file:///c:/x").origin();
  EXPECT_TRUE(origin.opaque);
  EXPECT_EQ(origin.serialize(), "null");
}

TEST(UrlHost, Ipv4ShorthandsBecomeDottedAddresses) {
  struct Case {
    std::string_view input;
    std::uint32_t address;
    std::string_view serialized;
  };
  // 127.1 puts the last part in the low 24 bits: 127 << 24 | 1 = 0x7F000001; 0x7f is hex, 0177 is
  // octal 127, 2130706433 is the whole 32-bit value, and one trailing dot is dropped.
  for (const auto& [input, address, serialized] : {
           Case{"http://127.1:3790", 0x7F000001, "127.0.0.1"},
           Case{"http://0x7f.1/", 0x7F000001, "127.0.0.1"},
           Case{"http://0177.0.0.1/", 0x7F000001, "127.0.0.1"},
           Case{"http://2130706433/", 0x7F000001, "127.0.0.1"},
           Case{"http://127.0.0.1./", 0x7F000001, "127.0.0.1"},
           Case{"http://100.127.0.1/", 0x647F0001, "100.127.0.1"},
       }) {
    const auto url = parsed(input);
    ASSERT_TRUE(url.host()) << input;
    EXPECT_EQ(url.host()->kind, HostKind::ipv4) << input;
    EXPECT_EQ(url.host()->ipv4, address) << input;
    EXPECT_EQ(url.host()->serialize(), serialized) << input;
  }
  // Reading the shorthand host leaves the port as written.
  EXPECT_EQ(parsed("http://127.1:3790").port(), 3790);
}

// Domains keep a trailing dot that an IPv4 address loses; a single label without dots is still a
// domain.
TEST(UrlHost, DomainsAreLowerCaseAndKeepTheirTrailingDot) {
  EXPECT_EQ(parsed("http://LOCALHOST:3790/x?y").host()->name, "localhost");
  EXPECT_EQ(parsed("http://localhost.:3790").host()->name, "localhost.");
  EXPECT_EQ(parsed("https://nas").host()->kind, HostKind::domain);
}

TEST(UrlHost, ParseHostAcceptsEachKind) {
  // With false a percent escape in a name is decoded and lowercased (Ex%41mple becomes example);
  // with true the text stays as given, as an opaque host.
  EXPECT_EQ(parse_host("[::1]", false)->kind, HostKind::ipv6);
  EXPECT_EQ(parse_host("[::1]", false)->ipv6,
            (std::array<std::uint16_t, 8>{0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(parse_host("[fd7a:115c:a1e0::5]", false)->serialize(), "[fd7a:115c:a1e0::5]");
  // An IPv4 tail fills the last two 16-bit pieces and prints in hex: 127.0 gives 7f00 and 0.1
  // gives 1.
  EXPECT_EQ(parse_host("[::ffff:127.0.0.1]", false)->serialize(), "[::ffff:7f00:1]");
  EXPECT_EQ(parse_host("172.32.0.1", false)->ipv4, 0xAC200001u);
  EXPECT_EQ(parse_host("Ex%41mple", false)->name, "example");
  EXPECT_EQ(parse_host("Ex%41mple", true)->kind, HostKind::opaque);
  EXPECT_EQ(parse_host("Ex%41mple", true)->name, "Ex%41mple");
  EXPECT_FALSE(parse_host("", false).has_value());
}

TEST(UrlParse, FailuresCarryTheParsersDescription) {
  struct Case {
    std::string_view input;
    std::string_view error;
  };
  // Each error text is compared exactly; a port above 65535 gets the same description as one that
  // isn't digits.
  for (const auto& [input, error] : {
           Case{"nas", "relative URL without a base"},
           Case{"https://box.lan:abc", "invalid port number"},
           Case{"https://box.lan:65536", "invalid port number"},
           Case{"https://[::1", "invalid IPv6 address"},
           Case{"https://[1:2:3]/", "invalid IPv6 address"},
           Case{"https://a b/", "invalid domain character"},
           Case{"https://a%2Fb/", "invalid domain character"},
           Case{"https://", "empty host"},
           Case{"https://user@/", "empty host"},
           Case{"http://1.2.3.256/", "invalid IPv4 address"},
           Case{"https://xn--ls8h=/", "invalid punycode label"},
           Case{"https://xn--a/", "invalid international domain name"},
           Case{"https://\xEF\xB7\x90zyx.com/", "invalid domain character"},
       }) {
    const auto url = Url::parse(input);
    ASSERT_FALSE(url.has_value()) << input;
    EXPECT_EQ(url.error(), error) << input;
  }
}

// In path, query and fragment, bad UTF-8 becomes replacement characters, percent-encoded as
// %EF%BF%BD, one or more per sequence as the cases show; in a host, bad bytes, raw or escaped,
// make parsing fail.
TEST(UrlParse, InvalidUtf8ReadsAsReplacementCharacter) {
  EXPECT_EQ(parsed("https://x/\xFF").path(), "/%EF%BF%BD");
  EXPECT_EQ(parsed("https://x/a\xC3").path(), "/a%EF%BF%BD");
  EXPECT_EQ(parsed("https://x/\xE2\x82z").path(), "/%EF%BF%BDz");
  EXPECT_EQ(parsed("https://x/?\xED\xA0\x80").query(), "%EF%BF%BD%EF%BF%BD%EF%BF%BD");
  EXPECT_EQ(parsed("sc:\xF0\x9F\x92").path(), "%EF%BF%BD");
  EXPECT_EQ(parsed("https://x/#\xC0\xAF").fragment(), "%EF%BF%BD%EF%BF%BD");
  EXPECT_FALSE(Url::parse("https://\xFF/").has_value());
  EXPECT_FALSE(Url::parse("https://%FF/").has_value());
  EXPECT_FALSE(Url::parse("https://a%C3/").has_value());
}

// ../ from /a/b climbs to /c; //other keeps only the scheme and so loses the port; #g keeps
// everything through the query.
TEST(UrlParse, RelativeToBase) {
  const auto base = parsed("https://box.example:8443/a/b?q#f");
  EXPECT_EQ(parsed("../c?d", &base).serialize(), "https://box.example:8443/c?d");
  EXPECT_EQ(parsed("//other/x", &base).serialize(), "https://other/x");
  EXPECT_EQ(parsed("#g", &base).serialize(), "https://box.example:8443/a/b?q#g");
}

// The new host must not disturb the rest; the origin follows the new host while keeping the port.
TEST(UrlReplaceHost, KeepsPortPathQueryAndFragment) {
  auto url = parsed("http://localhost:3790/x/y?z#w");
  ASSERT_TRUE(url.replace_host(ipv4_host(0x7F000001)));
  EXPECT_EQ(url.serialize(), "http://127.0.0.1:3790/x/y?z#w");
  EXPECT_EQ(url.port(), 3790);
  EXPECT_EQ(url.origin().serialize(), "http://127.0.0.1:3790");
}

// A URL without a host refuses any host; a special URL refuses an empty or opaque host; a
// non-special URL drops its host only when it has no port. The first two stay unchanged after
// refusal.
TEST(UrlReplaceHost, RefusesWhatTheUrlCannotHold) {
  auto opaque = parsed("mailto:someone@example.com");
  EXPECT_FALSE(opaque.replace_host(ipv4_host(1)));
  EXPECT_EQ(opaque.serialize(), "mailto:someone@example.com");

  auto special = parsed("https://box.example/");
  EXPECT_FALSE(special.replace_host(Host{}));
  EXPECT_FALSE(special.replace_host(*parse_host("x", true)));
  EXPECT_EQ(special.serialize(), "https://box.example/");

  auto with_port = parsed("sc://host:8/p");
  EXPECT_FALSE(with_port.replace_host(Host{}));
  auto plain = parsed("sc://host/p");
  EXPECT_TRUE(plain.replace_host(Host{}));
  // The empty host leaves an empty authority, printed as three slashes.
  EXPECT_EQ(plain.serialize(), "sc:///p");
}

// Path and query are copied still percent-encoded, not decoded and encoded again, and the target
// keeps its own fragment.
TEST(UrlSetPathAndQueryOf, CopiesEncodedPathAndQueryOnly) {
  auto url = parsed("https://127.0.0.1:3790/old?x#keep");
  const auto other = parsed("https://hub.example/a%20b/c?d=%C3%A9&e");
  url.set_path_and_query_of(other);
  EXPECT_EQ(url.serialize(), "https://127.0.0.1:3790/a%20b/c?d=%C3%A9&e#keep");

  const auto no_query = parsed("https://hub.example/");
  // A source without a query removes the old query too.
  url.set_path_and_query_of(no_query);
  EXPECT_EQ(url.serialize(), "https://127.0.0.1:3790/#keep");
}

TEST(UrlSetPathAndQueryOf, KeepsASpecialUrlsPathNonEmpty) {
  auto url = parsed("https://box.example/old");
  url.set_path_and_query_of(parsed("sc://h?q"));
  EXPECT_EQ(url.serialize(), "https://box.example/?q");
  EXPECT_EQ(parsed(url.serialize()).serialize(), url.serialize());
}

// A special URL and an opaque-path mailto URL don't mix, so the call changes nothing.
TEST(UrlSetPathAndQueryOf, LeavesUrlAloneWhenOnlyOneIsOpaque) {
  auto url = parsed("https://box.example/old?x");
  url.set_path_and_query_of(parsed("mailto:a@b?c"));
  EXPECT_EQ(url.serialize(), "https://box.example/old?x");
}

}  // namespace
}  // namespace zub::url
