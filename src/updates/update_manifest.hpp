// The update manifest that the update endpoints serve.
#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "updates/version.hpp"

namespace zub::updates {

// This build's key in the manifest's "platforms" object.
inline constexpr std::string_view kPlatform = "linux-x86_64";

// Where one platform's package is and its signature (the base64 of a minisign signature file).
struct Package {
  std::string url;
  std::string signature;

  friend bool operator==(const Package&, const Package&) = default;
};

struct UpdateManifest {
  Version version;
  std::map<std::string, Package, std::less<>> platforms;
  std::optional<Package> for_all;  // "url" and "signature" at the top, when there is no "platforms"

  // The package for the named platform, or an error text when the manifest has none.
  std::expected<Package, std::string> package_for(std::string_view platform) const;
};

// A JSON object with "version" and either "platforms" or "url" and "signature" at the top. Only
// what the app uses is checked: "version", and the "url" and "signature" of this build's
// platform (kPlatform) or of all platforms, each present once and a string. Every other member,
// another platform's entry included, is passed over whatever it holds, so platforms holds at
// most this build's entry.
std::expected<UpdateManifest, std::string> read_update_manifest(std::string_view text);

}  // namespace zub::updates
