/*
 * Checks that parse_version accepts exactly the semantic version grammar and fills Version with
 * major, minor, patch, the pre-release identifiers and the build identifiers, in that order. Every
 * refusal carries the same message naming the quoted input.
 */
#include <gtest/gtest.h>

#include "manifest/version.hpp"

namespace zub::manifest {
namespace {

TEST(Version, ParsesSemanticVersions) {
  // Leading zeros are allowed in build identifiers ("001") and in alphanumeric pre-release ones
  // ("0A"). A number part may reach the largest 64-bit unsigned value.
  const std::pair<std::string_view, Version> cases[] = {
      {"0.1.2", {0, 1, 2, {}, {}}},
      {"10.20.30", {10, 20, 30, {}, {}}},
      {"1.0.0-alpha", {1, 0, 0, {"alpha"}, {}}},
      {"1.0.0-alpha.1.x-y", {1, 0, 0, {"alpha", "1", "x-y"}, {}}},
      {"1.0.0-0.3.7", {1, 0, 0, {"0", "3", "7"}, {}}},
      {"1.0.0+001.sha-5114f85", {1, 0, 0, {}, {"001", "sha-5114f85"}}},
      {"1.0.0-rc.1+build.1", {1, 0, 0, {"rc", "1"}, {"build", "1"}}},
      {"1.0.0-0A.is.legal", {1, 0, 0, {"0A", "is", "legal"}, {}}},
      {"18446744073709551615.0.0", {18446744073709551615u, 0, 0, {}, {}}},
  };
  for (const auto& [text, version] : cases) {
    const auto parsed = parse_version(text);
    ASSERT_TRUE(parsed) << text << ": " << parsed.error();
    EXPECT_EQ(*parsed, version) << text;
  }
}

TEST(Version, RefusesEverythingElse) {
  // Refused: a missing or extra number part, any prefix or surrounding space, a leading zero in a
  // number part or in a numeric pre-release identifier, an empty identifier, '_' in an identifier,
  // a sign, and 2^64, which overflows the 64-bit part.
  for (const auto text : {"",
                          "0.1",
                          "0.1.2.3",
                          "v0.1.2",
                          " 0.1.2",
                          "0.1.2 ",
                          "01.1.2",
                          "0.01.2",
                          "0.1.02",
                          "0.1.2-",
                          "0.1.2+",
                          "0.1.2-01",
                          "0.1.2-a..b",
                          "0.1.2+a..b",
                          "0.1.2-a_b",
                          "0.1.-2",
                          "-1.0.0",
                          "1.0.x",
                          "18446744073709551616.0.0",
                          "1.0.0-alpha+",
                          "+1.0.0"}) {
    const auto parsed = parse_version(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error(), "\"" + std::string(text) + "\" is not a semantic version");
  }
}

}  // namespace
}  // namespace zub::manifest
