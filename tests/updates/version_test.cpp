/*
 * Tests how read_version reads semantic versions: which texts it splits into major, minor, patch,
 * pre-release and build identifiers, which it refuses, how a leading v is dropped, and how the
 * comparison operators rank the results.
 */
#include <gtest/gtest.h>

#include "updates/version.hpp"

namespace zub::updates {
namespace {

// Throws std::invalid_argument naming the text when read_version refuses it, so a mistyped literal
// fails the test instead of dereferencing an empty result.
Version v(std::string_view text) {
  const auto version = read_version(text);
  if (!version) throw std::invalid_argument(std::string(text));
  return *version;
}

TEST(SemanticVersion, ReadsSemanticVersions) {
  const auto full = v("v1.22.333-rc.1.x-y+build.007.z");
  EXPECT_EQ(full.major, 1u);
  EXPECT_EQ(full.minor, 22u);
  EXPECT_EQ(full.patch, 333u);
  EXPECT_EQ(full.pre_release, (std::vector<std::string>{"rc", "1", "x-y"}));
  EXPECT_EQ(full.build, (std::vector<std::string>{"build", "007", "z"}));
  // text() drops the leading v but keeps the build identifiers as written, leading zero of 007
  // included.
  EXPECT_EQ(full.text(), "1.22.333-rc.1.x-y+build.007.z");
  // The largest 64-bit unsigned value is still accepted as a major number; one more, in the
  // refusal list below, is refused.
  EXPECT_EQ(v("18446744073709551615.0.0").major, 18446744073709551615u);
}

TEST(SemanticVersion, RefusesWhatIsNotASemanticVersion) {
  // Each text breaks one rule: too few or too many numbers, a leading zero, an empty identifier,
  // an underscore, surrounding spaces, an uppercase or doubled v, a sign, a second plus, or a
  // number too large.
  for (const char* text : {"",
                           "v",
                           "1",
                           "1.2",
                           "1.2.3.4",
                           "01.2.3",
                           "1.02.3",
                           "1.2.03",
                           "1.2.3-",
                           "1.2.3+",
                           "1.2.3-rc..1",
                           "1.2.3-01",
                           "1.2.3+a..b",
                           "1.2.3-a_b",
                           " 1.2.3",
                           "1.2.3 ",
                           "V1.2.3",
                           "vv1.2.3",
                           "1.2.-3",
                           "+1.2.3",
                           "1.2.3+a+b",
                           "18446744073709551616.0.0",
                           "1.2.x"}) {
    EXPECT_FALSE(read_version(text)) << text;
  }
}

// Build identifiers take part in the order: 0.1.2 ranks below 0.1.2+0, numeric ones compare as
// numbers (+2 below +10), and numeric ones rank below alphanumeric ones.
TEST(SemanticVersion, OrdersAsUpdatesAreOffered) {
  // Each line ranks strictly below the next.
  const std::vector<std::string_view> ascending = {
      "0.1.1",      "0.1.2-0",     "0.1.2-1",       "0.1.2-2",
      "0.1.2-10",   "0.1.2-alpha", "0.1.2-alpha.1", "0.1.2-alpha.beta",
      "0.1.2-beta", "0.1.2-rc.1",  "0.1.2-rc.1+b",  "0.1.2",
      "0.1.2+0",    "0.1.2+01",    "0.1.2+1",       "0.1.2+2",
      "0.1.2+10",   "0.1.2+build", "0.1.2+build.1", "0.1.10",
      "0.2.0-rc.1", "0.2.0",       "1.0.0",         "10.0.0"};
  // Each adjacent pair is checked with both < and >, so one operator that does not mirror the
  // other fails too.
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    EXPECT_LT(v(ascending[i]), v(ascending[i + 1])) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(v(ascending[i + 1]), v(ascending[i])) << ascending[i + 1] << " > " << ascending[i];
  }
}

TEST(SemanticVersion, LeadingVChangesNothing) {
  EXPECT_EQ(v("v0.1.2+build"), v("0.1.2+build"));
  EXPECT_EQ(v("v0.1.2").text(), "0.1.2");
  // Equality compares build identifiers as well; rc.01a differs from rc.1 because it is
  // alphanumeric, not a number.
  EXPECT_NE(v("0.1.2"), v("0.1.2+build"));
  EXPECT_NE(v("0.1.2-rc.1"), v("0.1.2-rc.01a"));
}

}  // namespace
}  // namespace zub::updates
