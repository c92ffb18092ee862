/*
 * Reads the update manifest JSON. It needs a top-level "version" string holding a semantic
 * version, and then either one package ("url" and "signature") for all platforms or a "platforms"
 * object keyed by platform name. Reading goes through json::read_occurrences and sole_member, so a
 * repeated key is an error instead of silently picking one. Only the entry named kPlatform is read
 * into platforms. package_for returns for_all when it is set, and otherwise looks the platform up.
 */
#include "updates/update_manifest.hpp"

#include "json/strict_json.hpp"

namespace zub::updates {
namespace {

using json::Json;

// The member the app uses, once; an error when it is missing, repeated or of another type.
std::expected<std::string, std::string> string_member(const Json& object, const std::string& key,
                                                      std::string_view where) {
  // Presence is tested first, so that a null from sole_member below is reported as a repeated key.
  if (!object.contains(key)) {
    return std::unexpected(std::string(where) + " has no \"" + key + "\"");
  }
  const Json* member = json::sole_member(object, key);
  if (member == nullptr) {
    return std::unexpected(std::string(where) + " names \"" + key + "\" twice");
  }
  if (!member->is_string()) {
    return std::unexpected(std::string(where) + ": \"" + key + "\" must be a string");
  }
  return member->get<std::string>();
}

std::expected<Package, std::string> package(const Json& object, std::string_view where) {
  // Both members are required; the first one missing or malformed is reported.
  auto url = string_member(object, "url", where);
  if (!url) return std::unexpected(url.error());
  auto signature = string_member(object, "signature", where);
  if (!signature) return std::unexpected(signature.error());
  return Package{std::move(*url), std::move(*signature)};
}

}  // namespace

std::expected<Package, std::string> UpdateManifest::package_for(std::string_view platform) const {
  // A package for all platforms wins over any platform entry.
  if (for_all) return *for_all;
  const auto entry = platforms.find(platform);
  if (entry == platforms.end()) {
    return std::unexpected("the update manifest has no package for " + std::string(platform));
  }
  return entry->second;
}

std::expected<UpdateManifest, std::string> read_update_manifest(std::string_view text) {
  const auto parsed = json::read_occurrences(text);
  if (!parsed) return std::unexpected("the update manifest is not JSON: " + parsed.error());
  const Json& document = *parsed;
  if (!document.is_object()) return std::unexpected("the update manifest is not a JSON object");

  auto version_text = string_member(document, "version", "the update manifest");
  if (!version_text) return std::unexpected(version_text.error());
  const auto version = read_version(*version_text);
  if (!version) {
    return std::unexpected("the update manifest's version \"" + *version_text +
                           "\" is not a semantic version");
  }

  UpdateManifest manifest{.version = *version, .platforms = {}, .for_all = {}};
  // Without "platforms" the package members must sit at the top level.
  if (!document.contains("platforms")) {
    auto everywhere = package(document, "the update manifest");
    if (!everywhere) return std::unexpected(everywhere.error());
    manifest.for_all = std::move(*everywhere);
    return manifest;
  }
  // Mixing the two forms is refused, even when only one of "url" and "signature" is present.
  if (document.contains("url") || document.contains("signature")) {
    return std::unexpected(
        "the update manifest gives both \"platforms\" and a package for all platforms");
  }
  const Json* platforms = json::sole_member(document, "platforms");
  if (platforms == nullptr) return std::unexpected("the update manifest names \"platforms\" twice");
  if (!platforms->is_object()) {
    return std::unexpected("the update manifest: \"platforms\" must be an object");
  }
  // Only this build's entry is read; the others may hold anything.
  const std::string name(kPlatform);
  // A missing entry for this platform still yields a manifest, with platforms empty, so
  // package_for reports no package for it.
  if (!platforms->contains(name)) return manifest;
  const std::string where = "the update manifest's platform \"" + name + "\"";
  const Json* entry = json::sole_member(*platforms, name);
  if (entry == nullptr) return std::unexpected(where + " is named twice");
  if (!entry->is_object()) return std::unexpected(where + " must be an object");
  auto platform_package = package(*entry, where);
  if (!platform_package) return std::unexpected(platform_package.error());
  // platforms holds at most this one entry, under this build's name.
  manifest.platforms.emplace(name, std::move(*platform_package));
  return manifest;
}

}  // namespace zub::updates
