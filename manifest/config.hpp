// The configuration part of the built-in manifest: identity, the security policy of the app's
// own pages and the settings of the shell's services.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zub::manifest {

// From the repository's VERSION file, through the build.
inline constexpr std::string_view app_version = ZUB_APP_VERSION;

// The command bridge is a script message handler; this is the origin the policy names for it.
inline constexpr std::string_view bridge_origin = "http://ipc.localhost";

struct Config {
  std::string product_name;
  std::string executable_name;
  std::string version;
  std::string identifier;  // also the name of the app's data folder
  std::string security_policy;
  std::map<std::string, nlohmann::json> service_settings;  // by service: "updater"
};

Config make_config();

}  // namespace zub::manifest
