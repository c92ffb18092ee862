/*
 * Parses app_version into the package version. A parse failure becomes an error that starts with
 * "the package version " followed by the parser's message.
 */
#include "manifest/package_info.hpp"

#include "manifest/config.hpp"

namespace zub::manifest {

std::expected<PackageInfo, std::string> make_package_info() {
  auto version = parse_version(app_version);
  if (!version) return std::unexpected("the package version " + version.error());
  return PackageInfo{
      .name = "Zub",
      .version = std::move(*version),
      .authors = "",
      .description = "Zub for the desktop",
      .package_name = "zub-desktop",
  };
}

}  // namespace zub::manifest
