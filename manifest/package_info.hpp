// The package information of the built-in manifest.
#pragma once

#include <expected>
#include <string>

#include "manifest/version.hpp"

namespace zub::manifest {

struct PackageInfo {
  std::string name;
  Version version;  // the running version that updates are compared with
  std::string authors;
  std::string description;
  std::string package_name;
};

[[nodiscard]] std::expected<PackageInfo, std::string> make_package_info();

}  // namespace zub::manifest
