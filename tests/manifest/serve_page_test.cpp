/*
 * Checks serve_page against a fixture set of pages. It covers which stored file a requested path
 * resolves to, the content type chosen from the file's extension, and the security policy that
 * documents alone carry, with their script hashes appended. A path that matches no file falls back
 * to /index.html. A file whose stored bytes are damaged is instead reported as
 * AssetError::corrupt. With no index, the fallback has nothing to give, so the result is
 * AssetError::missing.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "manifest/config.hpp"
#include "manifest/serve_page.hpp"

namespace zub::manifest {
namespace {

using testing::bytes_of;
using testing::expected_hash;
using testing::fixture_file;

constexpr std::string_view kPolicy = "default-src 'self'";

TEST(ServePage, FallsBackToAnHtmlFileThenAFolderDocumentThenTheIndex) {
  const PageAssets assets(fixture_pages());
  // Traced: "/help" has no file, so "/help.html" is served; "/docs" and "/docs/" reach
  // "/docs/index.html"; a folder such as "/assets", a differently cased "/HELP", a missing asset
  // and a path climbing with ".." all get the index.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/index", "/index.html"},
      {"/help", "/help.html"},
      {"/help.html", "/help.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/assets/app-Fx1a2b3c.js", "/assets/app-Fx1a2b3c.js"},
      {"/assets", "/index.html"},
      {"/assets/missing.js", "/index.html"},
      {"/HELP", "/index.html"},
      {"/no/such/page", "/index.html"},
      {"/../etc/passwd", "/index.html"},
  };
  for (const auto& [path, key] : cases) {
    const auto page = serve_page(assets, kPolicy, path);
    ASSERT_TRUE(page) << path;
    EXPECT_EQ(page->key, key) << path;
    // The body is compared with the fixture file of the resolved key, so a wrong fallback shows up
    // as a wrong body as well as a wrong key.
    EXPECT_EQ(page->body, fixture_file(key)) << path;
  }
}

TEST(ServePage, SendsEachFileWithTheContentTypeOfItsKind) {
  const PageAssets assets(fixture_pages());
  EXPECT_EQ(serve_page(assets, kPolicy, "/")->content_type, "text/html");
  EXPECT_EQ(serve_page(assets, kPolicy, "/assets/app-Fx1a2b3c.js")->content_type,
            "text/javascript");
  EXPECT_EQ(serve_page(assets, kPolicy, "/assets/app-Qr4s5t6u.css")->content_type, "text/css");
  // content_type_of can also be called on its own; "/html" has no extension, so like the unknown
  // ".bin" it gets the generic binary type.
  EXPECT_EQ(content_type_of("/logo.svg"), "image/svg+xml");
  EXPECT_EQ(content_type_of("/font.woff2"), "font/woff2");
  EXPECT_EQ(content_type_of("/data.bin"), "application/octet-stream");
  EXPECT_EQ(content_type_of("/html"), "application/octet-stream");
}

TEST(ServePage, DocumentsCarryThePolicyWithTheirScriptHashes) {
  const PageAssets assets(fixture_pages());
  const auto script_hash = expected_hash(fixture_file("/assets/app-Fx1a2b3c.js"));
  // The /help document also has an inline script; its hash follows the external script's hash in
  // the policy.
  const auto inline_hash = expected_hash(bytes_of("document.title = \"Help > fixture\";"));
  EXPECT_EQ(serve_page(assets, kPolicy, "/")->content_security_policy,
            "default-src 'self'; script-src 'self' " + script_hash);
  EXPECT_EQ(serve_page(assets, kPolicy, "/help")->content_security_policy,
            "default-src 'self'; script-src 'self' " + script_hash + " " + inline_hash);
  // Scripts and style sheets get no policy at all; only documents carry one.
  EXPECT_EQ(serve_page(assets, kPolicy, "/assets/app-Fx1a2b3c.js")->content_security_policy,
            std::nullopt);
  EXPECT_EQ(serve_page(assets, kPolicy, "/assets/app-Qr4s5t6u.css")->content_security_policy,
            std::nullopt);
}

TEST(ServePage, TheConfiguredPolicyGoesOutWithAScriptSourceAdded) {
  const PageAssets assets(fixture_pages());
  const auto script_hash = expected_hash(fixture_file("/assets/app-Fx1a2b3c.js"));
  // The configured policy goes out unchanged, with the script source joined on at the end after ";
  // ".
  EXPECT_EQ(serve_page(assets, make_config().security_policy, "/")->content_security_policy,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "connect-src ipc: http://ipc.localhost; script-src 'self' " +
                script_hash);
}

TEST(ServePage, ADamagedFileIsAnErrorAndNeverTheIndex) {
  const std::vector<std::uint8_t> damaged = bytes_of("garbage");
  const auto good = PageAssets(fixture_pages()).entries().back();  // "/index.html"
  // A script whose stored bytes are not valid compressed data, beside an intact index taken from
  // the fixture.
  const AssetEntry entries[] = {{"/app.js", damaged}, {"/index.html", good.brotli}};
  const PageAssets assets({entries, {}, {}});
  const auto page = serve_page(assets, kPolicy, "/app.js");
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error(), AssetError::corrupt);
  // A path with no file still falls back to the intact index, so the corrupt error belongs to the
  // damaged file and is never hidden by serving the index in its place.
  EXPECT_TRUE(serve_page(assets, kPolicy, "/other"));
}

TEST(ServePage, WithoutAnIndexAnUnknownPathIsMissing) {
  const auto good = PageAssets(fixture_pages()).entries().front();
  // Only a script and no /index.html, so "/" has neither a file of its own nor a fallback.
  const AssetEntry entries[] = {{"/app.js", good.brotli}};
  const PageAssets assets({entries, {}, {}});
  const auto page = serve_page(assets, kPolicy, "/");
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error(), AssetError::missing);
}

}  // namespace
}  // namespace zub::manifest
