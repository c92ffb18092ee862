/*
 * Checks PageAssets over the fixture table: its keys and their order, that the stored Brotli
 * streams decompress to the original files, exact lookup, the error for damaged streams, and the
 * CSP script hashes each document gets. Expected hashes are computed here with libsodium from the
 * served bytes, independently of the generator.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ranges>

#include "fixture.hpp"
#include "manifest/page_assets.hpp"

namespace zub::manifest {
namespace {

using testing::bytes_of;
using testing::expected_hash;
using testing::fixture_file;

// The one external script the documents refer to.
constexpr std::string_view kScript = "/assets/app-Fx1a2b3c.js";

// Keys come back sorted by byte value, so "/assets/…" comes before "/docs/…" and upper-level files
// last.
TEST(PageAssets, HoldsEveryFileUnderItsKeyInKeyOrder) {
  const PageAssets assets(fixture_pages());
  std::vector<std::string_view> keys;
  for (const auto& entry : assets.entries()) keys.push_back(entry.key);
  EXPECT_EQ(keys,
            (std::vector<std::string_view>{"/assets/app-Fx1a2b3c.js", "/assets/app-Qr4s5t6u.css",
                                           "/docs/index.html", "/help.html", "/index.html"}));
}

// The stored bytes must differ from the file, showing they are compressed, yet get must return the
// file's exact bytes.
TEST(PageAssets, ServesTheExactBytesOfEachFileAndStoresThemCompressed) {
  const PageAssets assets(fixture_pages());
  for (const auto& entry : assets.entries()) {
    const auto original = fixture_file(entry.key);
    ASSERT_FALSE(original.empty()) << entry.key;
    EXPECT_FALSE(std::ranges::equal(entry.brotli, original)) << entry.key;
    const auto served = assets.get(entry.key);
    ASSERT_TRUE(served) << entry.key;
    EXPECT_EQ(*served, original) << entry.key;
  }
}

// No normalisation happens: a different case, a missing leading slash, a trailing slash, a missing
// extension, the root, an empty key and a ".." segment all give missing.
TEST(PageAssets, LookupsAreExactAndCaseSensitive) {
  const PageAssets assets(fixture_pages());
  for (const auto key : {"/INDEX.html", "index.html", "/index.html/", "/index", "/", "",
                         "/assets/app-fx1a2b3c.js", "/assets/../index.html"}) {
    const auto served = assets.get(key);
    ASSERT_FALSE(served) << key;
    EXPECT_EQ(served.error(), AssetError::missing) << key;
  }
}

TEST(PageAssets, ADamagedStreamIsReportedNotServed) {
  const auto good = PageAssets(fixture_pages()).entries().front().brotli;
  // A stream one byte short and one with an extra trailing byte, next to an empty one and plain
  // text.
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> trailing(good.begin(), good.end());
  trailing.push_back(0);
  const std::vector<std::uint8_t> garbage = bytes_of("not a brotli stream at all");
  const std::vector<std::uint8_t> empty;
  const AssetEntry entries[] = {
      {"/empty", empty}, {"/garbage", garbage}, {"/trailing", trailing}, {"/truncated", truncated}};
  // A table made only of these entries, with its other two parts left empty.
  const PageAssets assets({entries, {}, {}});
  for (const auto& entry : entries) {
    const auto served = assets.get(entry.key);
    ASSERT_FALSE(served) << entry.key;
    EXPECT_EQ(served.error(), AssetError::corrupt) << entry.key;
  }
}

TEST(PageAssets, TheScriptHashIsOfTheServedScript) {
  const PageAssets assets(fixture_pages());
  const auto script = assets.get(kScript);
  ASSERT_TRUE(script);
  const auto hash = expected_hash(*script);
  // 8 characters of "'sha256-", 44 base64 characters for a 32-byte digest, and the closing quote:
  // 53.
  EXPECT_EQ(hash.size(), 53u);
  EXPECT_EQ(assets.script_hashes("/index.html"), std::vector<std::string_view>{hash});
  // Hashing the stored stream instead would give another value.
  const auto& entry = *std::ranges::find(assets.entries(), kScript, &AssetEntry::key);
  // The hash is taken over the decompressed script, not the stored stream.
  EXPECT_NE(hash, expected_hash({entry.brotli.begin(), entry.brotli.end()}));
}

// help.html gets the external script's hash followed by its inline script's; docs/index.html has
// no inline script and gets only the external one.
TEST(PageAssets, ADocumentAddsTheHashesOfItsInlineScripts) {
  const PageAssets assets(fixture_pages());
  const auto script_hash = expected_hash(*assets.get(kScript));
  const auto inline_hash = expected_hash(bytes_of("document.title = \"Help > fixture\";"));
  EXPECT_EQ(assets.script_hashes("/help.html"),
            (std::vector<std::string_view>{script_hash, inline_hash}));
  EXPECT_EQ(assets.script_hashes("/docs/index.html"), std::vector<std::string_view>{script_hash});
}

}  // namespace
}  // namespace zub::manifest
