/*
 * Assembles the built-in Config: fixed names, the version from app_version, the page security
 * policy, and the updater's settings as JSON under the "updater" key.
 */
#include "manifest/config.hpp"

#include "manifest/settings.hpp"

namespace zub::manifest {

Config make_config() {
  auto endpoints = nlohmann::json::array();
  // The endpoints are copied in the order update_endpoints gives them.
  for (const auto endpoint : update_endpoints()) endpoints.push_back(endpoint);
  // Left out so that they stay false: "allowDowngrades", "dangerousInsecureTransportProtocol",
  // "dangerousAcceptInvalidCerts" and "dangerousAcceptInvalidHostnames".
  nlohmann::json updater = {
      {"endpoints", std::move(endpoints)},
      {"pubkey", update_pubkey()},
      {"requireSignedVersion", true},
      {"windows", {{"installMode", "passive"}}},
  };
  return {
      .product_name = "Zub",
      .executable_name = "Zub",
      .version = std::string(app_version),
      .identifier = "com.talvex.zub.desktop",
      .security_policy =
          "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
          "connect-src ipc: " +
          std::string(bridge_origin),
      .service_settings = {{"updater", std::move(updater)}},
  };
}

}  // namespace zub::manifest
