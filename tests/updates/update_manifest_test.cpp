#include <gtest/gtest.h>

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
  EXPECT_EQ(manifest->package_for(kPlatform), (Package{"https://dl.example/zub.zip", "bGludXg="}));
  EXPECT_EQ(manifest->package_for("windows-x86_64"),
            (Package{"https://dl.example/zub.msi", "c2ln"}));
}

TEST(UpdateManifest, ReadsThePackageForAllPlatforms) {
  const auto manifest = read_update_manifest(
      R"({"version": "0.2.0+build.5", "url": "https://dl.example/zub", "signature": "c2ln"})");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->version.text(), "0.2.0+build.5");
  EXPECT_EQ(manifest->package_for(kPlatform), (Package{"https://dl.example/zub", "c2ln"}));
}

TEST(UpdateManifest, SaysWhenItHasNoPackageForThisPlatform) {
  const auto manifest = read_update_manifest(
      R"({"version": "0.2.0", "platforms": {"windows-x86_64": {"url": "u", "signature": "s"}}})");
  ASSERT_TRUE(manifest) << manifest.error();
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
      {R"({"version": "0.2.0", "url": "u", "signature": "s", "notes": 1})",
       "\"notes\" must be a string"},
      {R"({"version": "0.2.0", "url": "u", "signature": "s", "pub_date": null})",
       "\"pub_date\" must be a string"},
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
  };
  for (const auto& [text, error] : cases) {
    const auto manifest = read_update_manifest(text);
    ASSERT_FALSE(manifest) << text;
    EXPECT_NE(manifest.error().find(error), std::string::npos) << text << "\n" << manifest.error();
  }
}

TEST(UpdateManifest, TheSameKeyInSeparateObjectsIsNoDuplicate) {
  const auto manifest = read_update_manifest(R"({"version": "0.2.0", "platforms": {
      "linux-x86_64": {"url": "a", "signature": "s"},
      "linux-aarch64": {"url": "b", "signature": "s"}}})");
  EXPECT_TRUE(manifest) << manifest.error();
}

}  // namespace
}  // namespace zub::updates
