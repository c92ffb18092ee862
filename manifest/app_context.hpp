// What start-up builds once, on the context thread, and hands to the shell.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "manifest/authority.hpp"
#include "manifest/config.hpp"
#include "manifest/icons.hpp"
#include "manifest/package_info.hpp"
#include "manifest/page_assets.hpp"

namespace zub::manifest {

struct AppContext {
  Config config;
  PackageInfo package_info;
  std::optional<IconImage> default_window_icon;
  Authority authority;
  PageAssets page_assets;
};

// Reads no file and makes no request: everything is compiled in. Fails only if the built-in
// data is inconsistent (the version, an unknown permission).
[[nodiscard]] std::expected<AppContext, std::string> build_app_context(PageAssets page_assets);

}  // namespace zub::manifest
