// The update service: finds a newer signed package, downloads it, and installs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "updates/minisign.hpp"
#include "updates/update_manifest.hpp"
#include "updates/version.hpp"
#include "zub/http_client.hpp"

namespace zub::updates {

// An update manifest names a version and a few packages; a longer body is refused.
inline constexpr std::size_t kMaxManifestBody = 1024 * 1024;

// What the app is built with: the manifest's "updater" object, whose "endpoints" are the
// update manifest's https URLs in order and whose "pubkey" is the base64 of a minisign
// public-key file, and the running version.
struct UpdateSettings {
  nlohmann::json updater;
  std::string version;
};

// A newer version that an endpoint announced, and its package for this platform.
struct Update {
  Version version;
  Package package;
};

class Updater {
 public:
  // Fails when the settings lack endpoints or a key, an endpoint is not https, the key is not a
  // minisign key, the running version is not a semantic version, or there is no client.
  static std::expected<Updater, std::string> build(const UpdateSettings& settings);

  // Asks the endpoints in order; the first that answers with an update manifest decides. An
  // update only when its version is greater than the running one.
  std::expected<std::optional<Update>, std::string> check() const;

  // The whole package, once its signature holds.
  std::expected<std::vector<std::uint8_t>, std::string> download(const Update& update) const;

  // Checks the signature again, starts the package's installer in passive mode and ends the
  // app with exit code 0. Returns an error when any of it fails.
  std::expected<void, std::string> install(platform::Platform& app, const Update& update,
                                           std::span<const std::uint8_t> package) const;

 private:
  Updater(std::vector<std::string> endpoints, PublicKey key, Version current,
          zub::HttpClient manifest_client, zub::HttpClient package_client);

  std::vector<std::string> endpoints_;
  PublicKey key_;
  Version current_;
  zub::HttpClient manifest_client_;
  zub::HttpClient package_client_;
};

}  // namespace zub::updates
