/*
 * Builds the AppContext in a fixed order. The config and the window icon cannot fail, while the
 * package info and the authority can. The first failure's message is returned as is, and nothing
 * after it is built. A missing 32-pixel icon is not a failure; the context simply holds no default
 * icon.
 */
#include "manifest/app_context.hpp"

#include <utility>

namespace zub::manifest {

std::expected<AppContext, std::string> build_app_context(PageAssets page_assets) {
  auto config = make_config();
  auto icon = default_window_icon();
  auto package_info = make_package_info();
  if (!package_info) return std::unexpected(package_info.error());
  auto authority = build_authority();
  if (!authority) return std::unexpected(authority.error());
  return AppContext{std::move(config), std::move(*package_info), icon, std::move(*authority),
                    std::move(page_assets)};
}

}  // namespace zub::manifest
