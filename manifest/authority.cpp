#include "manifest/authority.hpp"

#include <algorithm>

#include "manifest/command_list.hpp"
#include "manifest/wildcard.hpp"

namespace zub::manifest {
namespace {

bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
  return std::ranges::any_of(
      patterns, [&](const std::string& pattern) { return wildcard_match(pattern, label); });
}

// Whether an allow entry reaches a page of this origin in this window and web view.
bool reaches(const CommandEntry& entry, std::string_view window, std::string_view webview,
             PageOrigin origin) {
  return entry.context == origin &&
         (any_matches(entry.webviews, webview) || any_matches(entry.windows, window));
}

const std::vector<CommandEntry>* entries_for(const CommandTable& table, std::string_view command) {
  const auto found = table.find(std::string(command));
  return found == table.end() ? nullptr : &found->second;
}

}  // namespace

std::expected<void, std::string> Authority::check(const Call& call) const {
  const auto refused = std::unexpected(std::string(kRefusalBefore) + std::string(call.command) +
                                       std::string(kRefusalAfter));
  // Capabilities reach only the app's own pages, so an entry's context is local and matches
  // exactly the calls from a local page. A deny entry refuses whatever the window: its label
  // patterns are not consulted.
  if (const auto* denied_entries = entries_for(denied, call.command);
      denied_entries && std::ranges::any_of(*denied_entries, [&](const CommandEntry& entry) {
        return entry.context == call.origin;
      })) {
    return refused;
  }
  const auto* allowed_entries = entries_for(allowed, call.command);
  if (allowed_entries && std::ranges::any_of(*allowed_entries, [&](const CommandEntry& entry) {
        return reaches(entry, call.window, call.webview, call.origin);
      })) {
    return {};
  }
  return refused;
}

bool Authority::admits(std::string_view window, std::string_view webview, PageOrigin origin) const {
  return std::ranges::any_of(allowed, [&](const auto& command) {
    return std::ranges::any_of(command.second, [&](const CommandEntry& entry) {
      return reaches(entry, window, webview, origin);
    });
  });
}

std::expected<Authority, std::string> build_authority() {
  auto manifests = shell_manifests();
  manifests[std::string(app_manifest_key)] = app_manifest(command_list);
  Capability capability{
      .windows = {"main", "addresses"}, .webviews = {}, .permissions = {"core:default"}};
  for (const auto command : command_list)
    capability.permissions.push_back(allow_permission(command));
  auto tables = resolve(manifests, std::span(&capability, 1));
  if (!tables) return std::unexpected(tables.error());
  return Authority{std::move(manifests), std::move(tables->allowed), std::move(tables->denied)};
}

}  // namespace zub::manifest
