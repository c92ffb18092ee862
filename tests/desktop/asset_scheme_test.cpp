/*
 * Checks the Content-Security-Policy header the GTK asset scheme puts on responses. An HTML
 * document gets the configured policy plus a script-src naming its own script's hash, while any
 * file that is not HTML gets no policy.
 */
#include "platform/gtk/asset_scheme.hpp"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <optional>
#include <string>

#include "manifest/config.hpp"

namespace zub::platform::gtk {
namespace {

// The Content-Security-Policy header the scheme sends with the page at the path, if any.
std::optional<std::string> policy_header(const std::string& path) {
  // Builds the response for the path the way the scheme does. A missing page is reported as a test
  // failure.
  const auto page =
      manifest::serve_page(manifest::page_assets(), manifest::make_config().security_policy, path);
  if (!page) {
    ADD_FAILURE() << "no page at " << path;
    return std::nullopt;
  }
  SoupMessageHeaders* headers = response_headers(*page);
  const char* value = soup_message_headers_get_one(headers, "Content-Security-Policy");
  std::optional<std::string> policy;
  // The header value is copied into policy before the unref, since the pointer belongs to the
  // headers.
  if (value) policy = value;
  soup_message_headers_unref(headers);
  return policy;
}

// / serves /index.html, which must have exactly one script hash.
TEST(AssetScheme, ADocumentCarriesThePolicyWithItsOwnScriptsHash) {
  const auto hashes = manifest::page_assets().script_hashes("/index.html");
  ASSERT_EQ(hashes.size(), 1u);
  EXPECT_EQ(policy_header("/"), manifest::make_config().security_policy + "; script-src 'self' " +
                                    std::string(hashes[0]));
}

TEST(AssetScheme, AFileThatIsNoDocumentCarriesNoPolicy) {
  for (const auto& entry : manifest::page_assets().entries()) {
    const std::string key(entry.key);
    if (key.ends_with(".html")) continue;
    EXPECT_EQ(policy_header(key), std::nullopt) << key;
  }
}

}  // namespace
}  // namespace zub::platform::gtk
