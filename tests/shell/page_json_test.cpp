/*
 * Checks the exact text to_json_text writes for the page: compact, with members in a fixed order,
 * null for each empty member, each phase's kind first, kinds and reasons as lowercase hyphenated
 * words, and strings escaped for JSON.
 */
#include <gtest/gtest.h>

#include "shell/page_json.hpp"

namespace zub::shell {
namespace {

TEST(PageJson, AFirstRunViewIsWrittenCompactWithEveryMember) {
  EXPECT_EQ(to_json_text(View{}),
            R"({"phase":{"kind":"setup"},"zub":null,"from_hub":null,"hub_failure":null})");
}

// Unreachable always writes tried, even when the list is empty.
TEST(PageJson, EachPhaseNamesItsKindFirst) {
  const struct {
    Phase phase;
    std::string json;
  } cases[] = {
      {Looking{}, R"({"kind":"looking"})"},
      {Connected{"http://127.0.0.1:3790"},
       R"({"kind":"connected","address":"http://127.0.0.1:3790"})"},
      {Unreachable{}, R"({"kind":"unreachable","tried":[]})"},
      {Unreachable{{{"https://a.example", zub::server::Why::Silent},
                    {"https://b.example", zub::server::Why::NotZub},
                    {"https://c.example", zub::server::Why::AnotherZub},
                    {"http://192.168.1.5", zub::server::Why::Plain}}},
       R"({"kind":"unreachable","tried":[{"address":"https://a.example","why":"silent"},)"
       R"({"address":"https://b.example","why":"not-zub"},)"
       R"({"address":"https://c.example","why":"another-zub"},)"
       R"({"address":"http://192.168.1.5","why":"plain"}]})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_json_text(View{.phase = c.phase}),
              R"({"phase":)" + c.json + R"(,"zub":null,"from_hub":null,"hub_failure":null})");
  }
}

// Quotes and the newline are escaped, while the non-ASCII é stays as its UTF-8 bytes.
TEST(PageJson, APairedViewListsAddressesWithTheirKinds) {
  const View view{
      .phase = Connected{"http://127.0.0.1:3790"},
      .zub = ZubView{"68TD-R2XQ-CF1B-EZE0",
                     {{"http://127.0.0.1:3790", addresses::Kind::ThisComputer},
                      {"https://box.lan", addresses::Kind::LocalNetwork},
                      {"https://box.ts.net", addresses::Kind::PrivateNetwork},
                      {"https://box.example", addresses::Kind::Internet}}},
      .from_hub = Found{"https://z123456789.zubs.test", "ABCD-EFGH-JKMN-PQRS"},
      .hub_failure = "Why \"this\"\nfailed é",
  };
  EXPECT_EQ(
      to_json_text(view),
      R"({"phase":{"kind":"connected","address":"http://127.0.0.1:3790"},)"
      R"("zub":{"fingerprint":"68TD-R2XQ-CF1B-EZE0","addresses":[)"
      R"({"address":"http://127.0.0.1:3790","kind":"this-computer"},)"
      R"({"address":"https://box.lan","kind":"local-network"},)"
      R"({"address":"https://box.ts.net","kind":"private-network"},)"
      R"({"address":"https://box.example","kind":"internet"}]},)"
      R"("from_hub":{"address":"https://z123456789.zubs.test","fingerprint":"ABCD-EFGH-JKMN-PQRS"},)"
      R"("hub_failure":"Why \"this\"\nfailed é"})");
}

// A Found on its own writes address first, then fingerprint.
TEST(PageJson, AFoundIsAddressThenFingerprint) {
  EXPECT_EQ(to_json_text(Found{"http://127.0.0.1:3790", "68TD-R2XQ-CF1B-EZE0"}),
            R"({"address":"http://127.0.0.1:3790","fingerprint":"68TD-R2XQ-CF1B-EZE0"})");
}

TEST(PageJson, TextThatIsNotUtf8StillGivesAnAnswer) {
  // The invalid 0xFF byte is replaced by the UTF-8 replacement character rather than failing the
  // whole answer.
  const auto json = to_json_text(View{.hub_failure = std::string("bad \xFF byte")});
  EXPECT_EQ(json, R"({"phase":{"kind":"setup"},"zub":null,"from_hub":null,"hub_failure":"bad )"
                  "\xEF\xBF\xBD"
                  R"( byte"})");
}

}  // namespace
}  // namespace zub::shell
