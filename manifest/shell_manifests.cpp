#include "manifest/permissions.hpp"

namespace zub::manifest {

// This shell offers pages no commands of its own: windows, tray, paths and the services are
// driven natively. So each group's manifest holds no permission, and its default set grants
// nothing; "core:default" still stands for the defaults of the shell's groups.
Manifests shell_manifests() {
  static constexpr std::string_view core_groups[] = {
      "core:path",  "core:event",     "core:window", "core:webview", "core:app",
      "core:image", "core:resources", "core:menu",   "core:tray",
  };
  static constexpr std::string_view services[] = {"notification", "opener", "updater",
                                                  "window-state"};
  Manifests manifests;
  PermissionSet core_default;
  for (const auto group : core_groups) {
    manifests[std::string(group)].sets["default"] = {};
    core_default.members.push_back(std::string(group) + ":default");
  }
  manifests["core"].sets["default"] = std::move(core_default);
  for (const auto service : services) manifests[std::string(service)].sets["default"] = {};
  return manifests;
}

}  // namespace zub::manifest
