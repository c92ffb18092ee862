/*
 * Checks read_update_manifest and package_for on their own, without any servers. A manifest comes
 * either as a per-platform "platforms" object or as one url and signature for all platforms. Only
 * "version" and the url and signature of this platform must be present and well-formed. Anything
 * else may be missing, of the wrong type or repeated. A refusal is checked by finding a fragment
 * in its error text, so each case names only the part that sets it apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "updates/update_manifest.hpp"

namespace zub::updates {
namespace {

TEST(UpdateManifest, ReadsThePlatformsForm) {
  const auto manifest = read_update_manifest(R"({
    "version": "v0.2.0",
    "notes": "Faster looks.",
    "pub_date": "2024-05-01T12:00:00Z",
    "platforms": {
      "windows-x86_64": {"url": "https://dl.example/zub.msi", "signature": "c2ln"},
      "linux-x86_64": {"url": "https://dl.example/zub.zip", "signature": "bGludXg=", "with": 1}
    },
    "unknown": [1, {"a": null}]
  })");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->version.text(), "0.2.0");
  // The linux-x86_64 entry is picked. Its extra "with" member, the windows entry and the top-level
  // "unknown" member are all ignored.
  EXPECT_EQ(manifest->package_for(kPlatform), (Package{"https://dl.example/zub.zip", "bGludXg="}));
}

// Only "version" and this platform's "url" and "signature" are the app's business.
TEST(UpdateManifest, PassesOverEverythingTheAppDoesNotUse) {
  // Spliced into each case below, so that every case must still yield the package {"u", "s"}.
  const std::string platform = R"("linux-x86_64": {"url": "u", "signature": "s"})";
  for (const std::string& text : std::vector<std::string>{
           R"({"version": "0.2.0", "notes": null, "pub_date": 5, "platforms": {)" + platform + "}}",
           R"({"version": "0.2.0", "platforms": {"windows-x86_64": {"url": "w"}, )" + platform +
               "}}",
           R"({"version": "0.2.0", "platforms": {"windows-x86_64": null, "darwin": [], )" +
               platform + R"(, "windows-x86_64": 7}})",
           R"({"version": "0.2.0", "x": 1e999, "y": -1e999, "z": 1e-999, "platforms": {)" +
               platform + "}}",
           R"({"version": "0.2.0", "n": 123456789012345678901234567890, "n": {}, "platforms": {)" +
               platform + "}}",
           R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "u", "signature": "s",)"
           R"( "size": 1e400, "size": "big"}}})",
       }) {
    const auto manifest = read_update_manifest(text);
    ASSERT_TRUE(manifest) << text << "\n" << manifest.error();
    EXPECT_EQ(manifest->package_for(kPlatform), (Package{"u", "s"})) << text;
  }
}

TEST(UpdateManifest, ReadsThePackageForAllPlatforms) {
  const auto manifest = read_update_manifest(
      R"({"version": "0.2.0+build.5", "url": "https://dl.example/zub", "signature": "c2ln"})");
  ASSERT_TRUE(manifest) << manifest.error();
  // Build metadata stays in the version's text; only a leading v is dropped.
  EXPECT_EQ(manifest->version.text(), "0.2.0+build.5");
  EXPECT_EQ(manifest->package_for(kPlatform), (Package{"https://dl.example/zub", "c2ln"}));
}

TEST(UpdateManifest, SaysWhenItHasNoPackageForThisPlatform) {
  const auto manifest = read_update_manifest(
      R"({"version": "0.2.0", "platforms": {"windows-x86_64": {"url": "u", "signature": "s"}}})");
  ASSERT_TRUE(manifest) << manifest.error();
  // Reading succeeds even without this platform. The missing package shows up only when
  // package_for is asked, and the look reports that same text.
  EXPECT_EQ(manifest->package_for(kPlatform).error(),
            "the update manifest has no package for linux-x86_64");
}

TEST(UpdateManifest, RefusesWhatIsNotAnUpdateManifest) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "the update manifest is not JSON"},
      {R"({"version": "0.2.0", "url": "u", "signature": "s")", "the update manifest is not JSON"},
      {R"(["0.2.0"])", "the update manifest is not a JSON object"},
      {R"({"url": "u", "signature": "s"})", "the update manifest has no \"version\""},
      {R"({"version": 2, "url": "u", "signature": "s"})", "\"version\" must be a string"},
      {R"({"version": "0.2", "url": "u", "signature": "s"})", "is not a semantic version"},
      {R"({"version": "0.2.0", "signature": "s"})", "has no \"url\""},
      {R"({"version": "0.2.0", "url": "u"})", "has no \"signature\""},
      {R"({"version": "0.2.0", "url": "u", "signature": null})", "\"signature\" must be a string"},
      {std::string(R"({"version": "0.2.0", "url": "u", "signature": "s"})") + '\0',
       "the update manifest is not JSON"},
      {std::string(R"({"version": "0.2.0", "url": "u", "signature": "s"})") +
           std::string("\0junk", 5),
       "the update manifest is not JSON"},
      {R"({"version": "0.2.0", "url": "u", "signature": "s"} x)",
       "the update manifest is not JSON"},
      {R"({"version": "0.2.0", "url": "u", "signature": "s", "x": )" + std::string(64, '[') +
           std::string(64, ']') + "}",
       "nested deeper than 64 levels"},
      {R"({"version": 1e999, "url": "u", "signature": "s"})", "\"version\" must be a string"},
      {R"({"version": "0.2.0", "platforms": []})", "\"platforms\" must be an object"},
      {R"({"version": "0.2.0", "platforms": {"linux-x86_64": "u"}})",
       "platform \"linux-x86_64\" must be an object"},
      {R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "u"}}})",
       "platform \"linux-x86_64\" has no \"signature\""},
      {R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "u", "signature": "s"}},
           "url": "u", "signature": "s"})",
       "gives both \"platforms\" and a package for all platforms"},
      {R"({"version": "0.2.0", "version": "9.0.0", "url": "u", "signature": "s"})",
       "names \"version\" twice"},
      {R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "u", "url": "v",
           "signature": "s"}}})",
       "names \"url\" twice"},
      {R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "u", "signature": "s"},
           "linux-x86_64": {"url": "u", "signature": "s"}}})",
       "platform \"linux-x86_64\" is named twice"},
      {R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "u", "signature": 5}}})",
       "\"signature\" must be a string"},
  };
  for (const auto& [text, error] : cases) {
    const auto manifest = read_update_manifest(text);
    ASSERT_FALSE(manifest) << text;
    // Uses find rather than equality, so each case can give just the distinctive part of its
    // error.
    EXPECT_NE(manifest.error().find(error), std::string::npos) << text << "\n" << manifest.error();
  }
}

TEST(UpdateManifest, TheSameKeyInSeparateObjectsIsNoDuplicate) {
  // Both platform entries use the keys "url" and "signature", yet this is no duplicate, because
  // repeats are counted within each object on its own.
  const auto manifest = read_update_manifest(R"({"version": "0.2.0", "platforms": {
      "linux-x86_64": {"url": "a", "signature": "s"},
      "linux-aarch64": {"url": "b", "signature": "s"}}})");
  EXPECT_TRUE(manifest) << manifest.error();
}

}  // namespace
}  // namespace zub::updates
