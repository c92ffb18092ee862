/*
 * Turns each command name into two permissions of the app's own manifest: "allow-" or "deny-"
 * followed by the name with every "_" made "-". Each permission names the command exactly as
 * given, so "sign_in_with_hub" yields "allow-sign-in-with-hub", which allows "sign_in_with_hub".
 */
#include <algorithm>

#include "manifest/permissions.hpp"

namespace zub::manifest {
namespace {

std::string dashed(std::string_view command) {
  std::string name(command);
  std::ranges::replace(name, '_', '-');
  return name;
}

}  // namespace

std::string allow_permission(std::string_view command) {
  return "allow-" + dashed(command);
}

std::string deny_permission(std::string_view command) {
  return "deny-" + dashed(command);
}

PermissionManifest app_manifest(std::span<const std::string_view> commands) {
  PermissionManifest manifest;
  for (const auto command : commands) {
    // A name listed twice lands on the same two keys and is simply overwritten, so duplicates
    // leave one pair.
    manifest.permissions[allow_permission(command)] = {.allow = {std::string(command)}, .deny = {}};
    manifest.permissions[deny_permission(command)] = {.allow = {}, .deny = {std::string(command)}};
  }
  return manifest;
}

}  // namespace zub::manifest
