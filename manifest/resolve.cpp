/*
 * Resolves capabilities into allow and deny tables. Each capability's permission identifiers are
 * expanded through the manifests, with sets unfolded recursively, into a list of distinct
 * permissions. Each permission's allowed and denied commands are then recorded under their command
 * keys, with one entry holding the capability's sorted window and web view patterns. Any unknown
 * manifest, unknown name or self-containing set stops the whole resolve with a message.
 */
#include <algorithm>
#include <set>
#include <utility>

#include "manifest/permissions.hpp"

namespace zub::manifest {
namespace {

struct Named {
  std::string manifest;
  std::string name;

  auto operator<=>(const Named&) const = default;
};

// "core:path:default" is the permission or set "default" of "core:path".
Named split(std::string_view identifier, std::string_view own_manifest) {
  // The split uses the last colon, so manifest names may themselves contain colons.
  const auto colon = identifier.rfind(':');
  // With no colon the identifier belongs to the manifest that named it: a set's member stays in
  // the set's manifest, and a capability's entry goes to the app's manifest.
  if (colon == std::string_view::npos) return {std::string(own_manifest), std::string(identifier)};
  return {std::string(identifier.substr(0, colon)), std::string(identifier.substr(colon + 1))};
}

std::string text_of(const Named& named) {
  // The app's own names print bare; others print as "manifest:name", as in "core:path:default".
  return named.manifest == app_manifest_key ? named.name : named.manifest + ":" + named.name;
}

class Expansion {
 public:
  explicit Expansion(const Manifests& manifests) : manifests_(manifests) {}

  // Adds the permissions an identifier stands for; sets expand to their members, recursively.
  std::expected<void, std::string> add(const Named& named) {
    const auto manifest = manifests_.find(named.manifest);
    if (manifest == manifests_.end()) {
      return std::unexpected("unknown permission manifest " + named.manifest);
    }
    // When a name is both a set and a permission in one manifest, the set is used.
    if (const auto set = manifest->second.sets.find(named.name);
        set != manifest->second.sets.end()) {
      // open_sets_ holds only the sets on the current nesting path. Reaching a set already on that
      // path is a cycle. The same set reached again after it has closed is allowed.
      if (!open_sets_.insert(named).second) {
        return std::unexpected("permission set " + text_of(named) + " contains itself");
      }
      for (const auto& member : set->second.members) {
        if (auto added = add(split(member, named.manifest)); !added) return added;
      }
      open_sets_.erase(named);
      return {};
    }
    if (!manifest->second.permissions.contains(named.name)) {
      return std::unexpected("unknown permission " + text_of(named));
    }
    // Duplicates are dropped and first-seen order is kept, so a permission reached through two
    // sets is applied once.
    if (std::ranges::find(permissions_, named) == permissions_.end()) permissions_.push_back(named);
    return {};
  }

  const std::vector<Named>& permissions() const { return permissions_; }

 private:
  const Manifests& manifests_;
  std::set<Named> open_sets_;
  std::vector<Named> permissions_;
};

std::vector<std::string> sorted(std::vector<std::string> patterns) {
  std::ranges::sort(patterns);
  return patterns;
}

void add_entry(CommandTable& table, std::string key, const CommandEntry& entry) {
  auto& entries = table[std::move(key)];
  if (std::ranges::find(entries, entry) == entries.end()) entries.push_back(entry);
}

}  // namespace

// "core:window" with "close" gives "plugin:window|close"; "updater" with "check" gives
// "plugin:updater|check"; the app's "view" stays "view".
std::string command_key(std::string_view manifest, std::string_view command) {
  if (manifest == app_manifest_key) return std::string(command);
  constexpr std::string_view core = "core:";
  const auto group = manifest.starts_with(core) ? manifest.substr(core.size()) : manifest;
  return "plugin:" + std::string(group) + "|" + std::string(command);
}

std::expected<ResolvedTables, std::string> resolve(const Manifests& manifests,
                                                   std::span<const Capability> capabilities) {
  ResolvedTables tables;
  for (const auto& capability : capabilities) {
    // Each capability gets its own expansion, so a permission shared by two capabilities yields an
    // entry for each.
    Expansion expansion(manifests);
    for (const auto& identifier : capability.permissions) {
      if (auto added = expansion.add(split(identifier, app_manifest_key)); !added) {
        return std::unexpected(added.error());
      }
    }
    // Sorting the patterns makes two capabilities that list the same windows in a different order
    // produce equal entries, which add_entry then stores once.
    const CommandEntry entry{PageOrigin::local, sorted(capability.windows),
                             sorted(capability.webviews)};
    for (const auto& named : expansion.permissions()) {
      // The .at calls cannot throw, because add recorded only names it had found in these
      // manifests.
      const auto& permission = manifests.at(named.manifest).permissions.at(named.name);
      for (const auto& command : permission.allow) {
        add_entry(tables.allowed, command_key(named.manifest, command), entry);
      }
      for (const auto& command : permission.deny) {
        add_entry(tables.denied, command_key(named.manifest, command), entry);
      }
    }
  }
  // With no capabilities, both tables come back empty, and every call checked against them is
  // refused.
  return tables;
}

}  // namespace zub::manifest
