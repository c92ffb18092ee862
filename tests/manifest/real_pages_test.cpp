// The pages the program carries, checked by what must hold for any page build.
#include <gtest/gtest.h>

#include <regex>

#include "fixture.hpp"
#include "manifest/config.hpp"
#include "manifest/serve_page.hpp"

namespace zub::manifest {
namespace {

using testing::expected_hash;
using testing::text_of;

TEST(RealPages, ADocumentAScriptAndAStyleSheetThatBelongTogether) {
  const auto assets = page_assets();
  // The build carries exactly three files: the document, one script and one style sheet.
  ASSERT_EQ(assets.entries().size(), 3u);
  std::string script;
  std::string style;
  for (const auto& entry : assets.entries()) {
    const std::string key(entry.key);
    // Each bundle name carries an eight-character stamp of letters, digits, '_' or '-'; the loop
    // keeps whichever key matches each pattern.
    if (std::regex_match(key, std::regex("/assets/index-[A-Za-z0-9_-]{8}\\.js"))) script = key;
    if (std::regex_match(key, std::regex("/assets/index-[A-Za-z0-9_-]{8}\\.css"))) style = key;
  }
  ASSERT_FALSE(script.empty());
  ASSERT_FALSE(style.empty());

  const auto document = serve_page(assets, make_config().security_policy, "/");
  ASSERT_TRUE(document);
  EXPECT_EQ(document->key, "/index.html");
  const auto html = text_of(document->body);
  // The served document must refer to the very script and style sheet found in the manifest, so a
  // page rebuilt without its assets fails here.
  EXPECT_NE(html.find("src=\"" + script + "\""), std::string::npos) << html;
  EXPECT_NE(html.find("href=\"" + style + "\""), std::string::npos) << html;
  EXPECT_NE(html.find("<title>Zub</title>"), std::string::npos) << html;
  EXPECT_NE(html.find("<div id=\"root\"></div>"), std::string::npos) << html;

  const auto served_script = assets.get(script);
  ASSERT_TRUE(served_script);
  const auto hashes = assets.script_hashes("/index.html");
  ASSERT_EQ(hashes.size(), 1u);
  // The one hash for the document's one script has a fixed length and must match the fixture's own
  // hash of the script bytes that are actually served.
  EXPECT_EQ(hashes[0].size(), 53u);
  EXPECT_EQ(hashes[0], expected_hash(*served_script));
  // script-src comes last in the policy and lists 'self' followed by that hash.
  EXPECT_TRUE(document->content_security_policy->ends_with("; script-src 'self' " +
                                                           std::string(hashes[0])));
}

}  // namespace
}  // namespace zub::manifest
