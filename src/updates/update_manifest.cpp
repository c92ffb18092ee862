#include "updates/update_manifest.hpp"

#include <nlohmann/json.hpp>
#include <set>
#include <vector>

namespace zub::updates {
namespace {

using nlohmann::json;

std::expected<std::string, std::string> string_member(const json& object, const std::string& key,
                                                      std::string_view where) {
  const auto member = object.find(key);
  if (member == object.end()) {
    return std::unexpected(std::string(where) + " has no \"" + key + "\"");
  }
  if (!member->is_string()) {
    return std::unexpected(std::string(where) + ": \"" + key + "\" must be a string");
  }
  return member->get<std::string>();
}

std::expected<Package, std::string> package(const json& object, std::string_view where) {
  auto url = string_member(object, "url", where);
  if (!url) return std::unexpected(url.error());
  auto signature = string_member(object, "signature", where);
  if (!signature) return std::unexpected(signature.error());
  return Package{std::move(*url), std::move(*signature)};
}

// Rejects any object in the document that names a key twice, at any depth.
std::expected<json, std::string> parse_without_duplicates(std::string_view text) {
  std::vector<std::set<std::string>> open_objects;
  std::string duplicate;
  const json::parser_callback_t note_duplicates = [&](int, json::parse_event_t event,
                                                      json& parsed) {
    if (event == json::parse_event_t::object_start) {
      open_objects.emplace_back();
    } else if (event == json::parse_event_t::object_end) {
      open_objects.pop_back();
    } else if (event == json::parse_event_t::key) {
      const auto& key = parsed.get_ref<const std::string&>();
      if (!open_objects.back().insert(key).second && duplicate.empty()) duplicate = key;
    }
    return true;
  };
  json value;
  try {
    value = json::parse(text, note_duplicates);
  } catch (const json::parse_error& error) {
    return std::unexpected(std::string("the update manifest is not JSON: ") + error.what());
  }
  if (!duplicate.empty()) {
    return std::unexpected("the update manifest names \"" + duplicate + "\" twice");
  }
  return value;
}

}  // namespace

std::expected<Package, std::string> UpdateManifest::package_for(std::string_view platform) const {
  if (for_all) return *for_all;
  const auto entry = platforms.find(platform);
  if (entry == platforms.end()) {
    return std::unexpected("the update manifest has no package for " + std::string(platform));
  }
  return entry->second;
}

std::expected<UpdateManifest, std::string> read_update_manifest(std::string_view text) {
  auto parsed = parse_without_duplicates(text);
  if (!parsed) return std::unexpected(parsed.error());
  const json& document = *parsed;
  if (!document.is_object()) return std::unexpected("the update manifest is not a JSON object");

  auto version_text = string_member(document, "version", "the update manifest");
  if (!version_text) return std::unexpected(version_text.error());
  const auto version = read_version(*version_text);
  if (!version) {
    return std::unexpected("the update manifest's version \"" + *version_text +
                           "\" is not a semantic version");
  }
  for (const char* optional_text : {"notes", "pub_date"}) {
    const auto member = document.find(optional_text);
    if (member != document.end() && !member->is_string()) {
      return std::unexpected(std::string("the update manifest: \"") + optional_text +
                             "\" must be a string");
    }
  }

  UpdateManifest manifest{.version = *version, .platforms = {}, .for_all = {}};
  const auto platforms = document.find("platforms");
  if (platforms == document.end()) {
    auto everywhere = package(document, "the update manifest");
    if (!everywhere) return std::unexpected(everywhere.error());
    manifest.for_all = std::move(*everywhere);
    return manifest;
  }
  if (document.contains("url") || document.contains("signature")) {
    return std::unexpected(
        "the update manifest gives both \"platforms\" and a package for all platforms");
  }
  if (!platforms->is_object()) {
    return std::unexpected("the update manifest: \"platforms\" must be an object");
  }
  for (const auto& [name, entry] : platforms->items()) {
    const std::string where = "the update manifest's platform \"" + name + "\"";
    if (!entry.is_object()) return std::unexpected(where + " must be an object");
    auto platform_package = package(entry, where);
    if (!platform_package) return std::unexpected(platform_package.error());
    manifest.platforms.emplace(name, std::move(*platform_package));
  }
  return manifest;
}

}  // namespace zub::updates
