// The runtime authority: the manifests and resolved tables that every page's command call is
// checked against before the command bridge sees it.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "manifest/permissions.hpp"

namespace zub::manifest {

// A refused call fails with these texts around the command's name.
inline constexpr std::string_view kRefusalBefore = "Command ";
inline constexpr std::string_view kRefusalAfter = " not allowed by ACL";

struct Call {
  std::string_view command;  // the command's key: a bare name, or "plugin:<group>|<command>"
  std::string_view window;   // the label of the calling window
  std::string_view webview;  // the label of the calling web view
  PageOrigin origin;
};

struct Authority {
  Manifests manifests;
  CommandTable allowed;
  CommandTable denied;

  // Refused calls fail with "Command <name> not allowed by ACL".
  std::expected<void, std::string> check(const Call& call) const;

  // Whether some command may be called from a page of this origin in this window and web view;
  // when not, every call from there is refused, whatever it names.
  bool admits(std::string_view window, std::string_view webview, PageOrigin origin) const;
};

// The app's own manifest, the shell's, and the one capability (windows "main" and "addresses",
// the app's own pages) resolved into the tables.
std::expected<Authority, std::string> build_authority();

}  // namespace zub::manifest
