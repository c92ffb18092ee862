/*
 * Tests the address helpers. parse_address should turn typed text into one normal address or an
 * exact message. kind_of should rank a URL by how near its host is, and kind_name should give each
 * kind's name. may_hold_session should admit only some addresses, origin_of should handle a file
 * URL, and merge_addresses should combine saved and new addresses in kind order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addresses/addresses.hpp"

namespace zub::addresses {
namespace {

// These texts are compared exactly with parse_address's errors, so a wording change there must be
// made here too.
const std::string kEnter = "Enter Zub's address.";
const std::string kNotAddress = "That doesn't look like an address.";
const std::string kLoopbackNumber =
    "On this computer, Zub's address is 127.0.0.1 and its port, such as 127.0.0.1:3790.";
const std::string kHttps =
    "Zub's address must start with https://. Plain http works only on this computer, at "
    "127.0.0.1.";

struct ParseCase {
  std::string typed;
  // An empty address marks a case that must fail with the message.
  std::string address;  // empty when a message is expected
  std::string message;
};

TEST(ParseAddress, TypedTextGivesTheNormalFormOrTheMessage) {
  const std::vector<ParseCase> cases = {
      {" \t127.0.0.1:3790 \n", "http://127.0.0.1:3790", ""},
      {"\u00a0\u3000127.0.0.1:3790\u2003", "http://127.0.0.1:3790", ""},
      {"127.0.0.1", "http://127.0.0.1", ""},
      {"localhost:3790", "http://127.0.0.1:3790", ""},
      {"http://LOCALHOST:3790/x?y", "http://127.0.0.1:3790", ""},
      {"https://localhost:3790", "https://localhost:3790", ""},
      {"127.1:3790", "http://127.0.0.1:3790", ""},
      {"0x7f.1:3790", "http://127.0.0.1:3790", ""},
      {"http://127.0.0.1:80/", "http://127.0.0.1", ""},
      {"nas", "https://nas", ""},
      {"box.lan:8443", "https://box.lan:8443", ""},
      {"HTTPS://Box.Example:443/a?b#c", "https://box.example", ""},
      {"https://user:pw@box.example/path", "https://box.example", ""},
      {"box.example:80", "https://box.example:80", ""},
      {"https://[2001:DB8::0:1]:8443", "https://[2001:db8::1]:8443", ""},
      {"b\u00fccher.example", "https://xn--bcher-kva.example", ""},
      {"[::1]:3790", "", kLoopbackNumber},
      {"127.0.0.2", "", kLoopbackNumber},
      {"app.localhost", "", kLoopbackNumber},
      {"localhost.", "", kLoopbackNumber},
      {"http://192.168.1.5:3790", "", kHttps},
      {"http://box.example", "", kHttps},
      {"ftp://box.example", "", kNotAddress},
      {"file:///c:/x", "", kNotAddress},
      {"zub://box.example", "", kNotAddress},
      {"box.lan/?next=https://x", "", kNotAddress},
      {"box.lan:abc", "", kNotAddress},
      {"box.lan:99999", "", kNotAddress},
      {"https://", "", kNotAddress},
      {"exa mple.com", "", kNotAddress},
      {"\xff\xfe", "", kNotAddress},
      {"", "", kEnter},
      {" \t\r\n ", "", kEnter},
      {"\u2028\u00a0", "", kEnter},
  };
  for (const auto& c : cases) {
    const auto result = parse_address(c.typed);
    if (c.address.empty()) {
      // The streamed message is built only when the assertion fails, that is, when result holds a
      // value, so dereferencing it there is valid.
      ASSERT_FALSE(result) << c.typed << " gave " << *result;
      EXPECT_EQ(result.error(), c.message) << c.typed;
    } else {
      // Likewise, error() is read only when result holds no value.
      ASSERT_TRUE(result) << c.typed << ": " << result.error();
      EXPECT_EQ(*result, c.address) << c.typed;
    }
  }
}

// A normal form must be a fixed point: parsing it again gives the same text, and may_hold_session
// accepts it.
TEST(ParseAddress, ItsResultsParseBackToThemselves) {
  for (const char* typed : {"127.1:3790", "nas", "HTTPS://Box.Example:443/a", "box.lan:8443"}) {
    const auto address = parse_address(typed);
    ASSERT_TRUE(address) << typed;
    EXPECT_EQ(parse_address(*address), *address);
    EXPECT_TRUE(may_hold_session(*address));
  }
}

// The cases include boundaries on both sides. 100.63 and 100.128 are Internet, while 100.64 and
// 100.127 are PrivateNetwork. 172.31 is LocalNetwork and 172.32 is Internet, while febf is
// LocalNetwork and fec0 is Internet. Text that does not parse, and a file URL with no host, count
// as Internet. Bare ts.net is Internet, while its subdomains are PrivateNetwork, even with a
// trailing dot. A loopback IPv4 address written inside an IPv6 address is not treated as this
// computer.
TEST(KindOf, AddressesByHowNearTheyAre) {
  const std::vector<std::pair<std::string, Kind>> cases = {
      {"not a url", Kind::Internet},
      {"https://printer", Kind::LocalNetwork},
      {"https://box.home.arpa", Kind::LocalNetwork},
      {"https://box.local", Kind::LocalNetwork},
      {"https://box.internal", Kind::LocalNetwork},
      {"https://ts.net", Kind::Internet},
      {"https://box.ts.net", Kind::PrivateNetwork},
      {"https://box.ts.net.", Kind::PrivateNetwork},
      {"https://localhost", Kind::ThisComputer},
      {"https://app.localhost", Kind::ThisComputer},
      {"https://[::1]", Kind::ThisComputer},
      {"https://[fd7a:115c:a1e0::5]", Kind::PrivateNetwork},
      {"https://[fd00::5]", Kind::LocalNetwork},
      {"https://[fe80::1]", Kind::LocalNetwork},
      {"https://[febf::1]", Kind::LocalNetwork},
      {"https://[fec0::1]", Kind::Internet},
      {"https://[::]", Kind::Internet},
      {"https://[::ffff:127.0.0.1]", Kind::Internet},
      {"http://127.0.0.1:3790", Kind::ThisComputer},
      {"https://127.255.0.9", Kind::ThisComputer},
      {"https://10.1.2.3", Kind::LocalNetwork},
      {"https://169.254.3.4", Kind::LocalNetwork},
      {"https://192.168.1.5", Kind::LocalNetwork},
      {"https://192.169.1.5", Kind::Internet},
      {"https://100.64.0.1", Kind::PrivateNetwork},
      {"https://100.127.0.1", Kind::PrivateNetwork},
      {"https://100.128.0.1", Kind::Internet},
      {"https://100.63.0.1", Kind::Internet},
      {"https://172.16.0.1", Kind::LocalNetwork},
      {"https://172.31.0.1", Kind::LocalNetwork},
      {"https://172.32.0.1", Kind::Internet},
      {"https://0.0.0.0", Kind::Internet},
      {"https://box.example", Kind::Internet},
      // A URL that names no machine is no nearer than the internet.
      {"file:///c:/x", Kind::Internet},
      {"file://nas/share", Kind::LocalNetwork},
  };
  for (const auto& [address, kind] : cases) {
    EXPECT_EQ(kind_of(address), kind) << address;
  }
}

// Pins the exact spelling of each kind's name.
TEST(KindName, JsonNames) {
  EXPECT_EQ(kind_name(Kind::ThisComputer), "this-computer");
  EXPECT_EQ(kind_name(Kind::LocalNetwork), "local-network");
  EXPECT_EQ(kind_name(Kind::PrivateNetwork), "private-network");
  EXPECT_EQ(kind_name(Kind::Internet), "internet");
}

TEST(MayHoldSession, OnlyHttpsAndTheLoopbackNumber) {
  for (const char* address : {"http://localhost:3790", "http://[::1]", "null", "http://127.0.0.2",
                              "ftp://box.example", ""}) {
    EXPECT_FALSE(may_hold_session(address)) << address;
  }
  for (const char* address : {"http://127.0.0.1", "http://127.0.0.1:3790", "https://box.example"}) {
    EXPECT_TRUE(may_hold_session(address)) << address;
  }
}

// A file URL's origin is opaque, so it serializes as "null".
TEST(OriginOf, FileUrlIsNull) {
  const auto url = url::Url::parse("file:///c:/x");
  ASSERT_TRUE(url);
  EXPECT_EQ(origin_of(*url), "null");
}

TEST(MergeAddresses, AppendsNewOnesAndKeepsKindOrder) {
  std::vector<std::string> saved = {"https://box.example"};
  // The repeated new address is added once, and it moves ahead of box.example because its kind
  // comes earlier.
  EXPECT_TRUE(merge_addresses(saved, {"http://127.0.0.1:3790", "http://127.0.0.1:3790"}));
  EXPECT_EQ(saved, (std::vector<std::string>{"http://127.0.0.1:3790", "https://box.example"}));

  // Nothing new and nothing to reorder gives false and leaves the list as it was.
  EXPECT_FALSE(merge_addresses(saved, {"https://box.example"}));
  EXPECT_EQ(saved, (std::vector<std::string>{"http://127.0.0.1:3790", "https://box.example"}));

  std::vector<std::string> unordered = {"https://box.example", "https://nas", "https://a.example",
                                        "https://box.lan"};
  // Even with nothing to add, the result is true because the list was reordered. Within a kind the
  // saved order is kept, not sorted, so box.example stays before a.example.
  EXPECT_TRUE(merge_addresses(unordered, {}));
  EXPECT_EQ(unordered, (std::vector<std::string>{"https://nas", "https://box.lan",
                                                 "https://box.example", "https://a.example"}));
}

TEST(MergeAddresses, NewerAddressesOfAKindComeAfterOlderOnes) {
  std::vector<std::string> saved = {"https://b.lan", "https://z.example"};
  // a.lan is newer than b.lan, so it comes after it within the same kind, and z.example stays
  // last.
  EXPECT_TRUE(merge_addresses(saved, {"https://a.lan", "https://box.ts.net"}));
  EXPECT_EQ(saved, (std::vector<std::string>{"https://b.lan", "https://a.lan", "https://box.ts.net",
                                             "https://z.example"}));
}

}  // namespace
}  // namespace zub::addresses
