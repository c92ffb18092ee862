// The whole desktop as the app's start-up sees it: the platform the core uses, and what only
// start-up, the tray and the windows need besides (building windows and the tray, the data
// folder, the manifest's icon and service settings).
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "manifest/icons.hpp"
#include "platform/platform.hpp"
#include "platform/tray_spec.hpp"
#include "platform/window_spec.hpp"

namespace zub::platform {

class Desktop : public Platform {
 public:
  // The app's own origin with the path "/", at which the shell serves the embedded pages.
  virtual std::string_view home() const = 0;
  // The user's data folder joined with the app's identifier.
  virtual std::expected<std::filesystem::path, std::string> data_folder() const = 0;
  // From any thread. Fails when a window with the label exists already.
  virtual Done build_window(WindowSpec spec) = 0;
  // From the event-loop thread.
  virtual Done build_tray(TraySpec spec) = 0;
  virtual std::optional<manifest::IconImage> default_window_icon() const = 0;
  // The manifest's settings of a service added to the shell; none for a service not added.
  virtual std::optional<nlohmann::json> service_settings(std::string_view service) const = 0;
  // The running version, as the package information gives it.
  virtual std::string version() const = 0;
  // Whether a tray host (a StatusNotifierWatcher on the session bus) shows the tray icons now.
  virtual bool has_tray_host() = 0;
};

}  // namespace zub::platform
