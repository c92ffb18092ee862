/*
 * Builds the whole app context from the fixture pages and checks that its parts agree: the
 * configured identifier, the parsed package version, the 32-pixel default icon, the authority's
 * eight allowed commands and serving a page by a path written without its extension.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "manifest/app_context.hpp"
#include "manifest/serve_page.hpp"

namespace zub::manifest {
namespace {

TEST(AppContext, AssemblesTheManifestTheTablesAndThePages) {
  const auto context = build_app_context(PageAssets(fixture_pages()));
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->config.identifier, "com.talvex.zub.desktop");
  EXPECT_EQ(context->package_info.version, (Version{0, 1, 2, {}, {}}));
  ASSERT_TRUE(context->default_window_icon);
  EXPECT_EQ(context->default_window_icon->size, 32u);
  EXPECT_EQ(context->authority.allowed.size(), 8u);
  // The same view call is allowed from a local page in main and refused with the ACL message from
  // a remote one.
  EXPECT_TRUE(context->authority.check({"view", "main", "main", PageOrigin::local}));
  EXPECT_EQ(context->authority.check({"view", "main", "main", PageOrigin::remote}),
            std::unexpected(std::string("Command view not allowed by ACL")));
  // "/help" resolves to the stored key "/help.html".
  const auto page = serve_page(context->page_assets, context->config.security_policy, "/help");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->key, "/help.html");
}

}  // namespace
}  // namespace zub::manifest
