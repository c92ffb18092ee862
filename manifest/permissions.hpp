// The permission model: manifests of permissions and permission sets, capabilities that grant
// them to windows, and the command tables that resolving the capabilities yields.
#pragma once

#include <expected>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zub::manifest {

struct Permission {
  std::vector<std::string> allow;  // command names of the manifest's group
  std::vector<std::string> deny;
};

// Members without a "<manifest>:" prefix name permissions or sets of the same manifest.
struct PermissionSet {
  std::vector<std::string> members;
};

struct PermissionManifest {
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionSet> sets;  // "default" is the default set
};

// By manifest name, in byte order.
using Manifests = std::map<std::string, PermissionManifest>;

// The key under which the app's own manifest is kept; its commands are keyed by bare name.
inline constexpr std::string_view app_manifest_key = "__app__";

// Where the calling page was served from: the app's own origin, or anywhere else.
enum class PageOrigin { local, remote };

// Grants permissions to pages of the app's own origin in the windows or web views named by
// the wildcard patterns. Identifiers without a prefix name the app's own permissions.
struct Capability {
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  std::vector<std::string> permissions;
};

struct CommandEntry {
  PageOrigin context;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;

  friend bool operator==(const CommandEntry&, const CommandEntry&) = default;
};

// By command key, in byte order.
using CommandTable = std::map<std::string, std::vector<CommandEntry>>;

struct ResolvedTables {
  CommandTable allowed;
  CommandTable denied;
};

// "allow-" or "deny-" and the command's name, each "_" written as "-".
std::string allow_permission(std::string_view command);
std::string deny_permission(std::string_view command);

// For each command its allow and its deny permission; no sets.
PermissionManifest app_manifest(std::span<const std::string_view> commands);

// The manifests of the shell's command groups and of its services.
Manifests shell_manifests();

// The bare name for the app's commands; "plugin:<group>|<command>" for the others, the group
// being the manifest's name less a leading "core:".
std::string command_key(std::string_view manifest, std::string_view command);

// Fails on an identifier that names nothing, or on a set that contains itself.
[[nodiscard]] std::expected<ResolvedTables, std::string> resolve(
    const Manifests& manifests, std::span<const Capability> capabilities);

}  // namespace zub::manifest
