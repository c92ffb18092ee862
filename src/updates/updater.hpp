// The update service: finds a newer signed package, downloads it, and installs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "server/http_client.hpp"
#include "updates/minisign.hpp"
#include "updates/private_folder.hpp"
#include "updates/update_manifest.hpp"
#include "updates/version.hpp"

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

// A package on disk, in a folder only this user can enter; both go when it goes, unless an
// installer was started from the folder.
struct Downloaded {
  PrivateFolder folder;
  std::filesystem::path file;
};

// The largest package downloaded; a longer body is refused as it comes, and none is ever held
// in memory.
inline constexpr std::size_t kMaxPackageBody = std::size_t{1} << 30;

class Updater {
 public:
  // Fails when the settings lack endpoints or a key, an endpoint is not https, the key is not a
  // minisign key, the running version is not a semantic version, or there is no client.
  [[nodiscard]] static std::expected<Updater, std::string> build(const UpdateSettings& settings);

  // Asks the endpoints in order; the first that answers with an update manifest decides. An
  // endpoint whose answer cannot be used, for whatever reason, leaves it to the next. An update
  // only when its version is greater than the running one.
  [[nodiscard]] std::expected<std::optional<Update>, std::string> check() const;

  // The package, streamed to a file of its own, once its signature holds.
  [[nodiscard]] std::expected<Downloaded, std::string> download(const Update& update) const;

  // Checks the signature again and readies the installer; then has the shell clean up as
  // before an exit, starts the installer in passive mode and ends the app with exit code 0.
  // Returns an error when any of it fails; the clean-up has run when the start failed.
  [[nodiscard]] std::expected<void, std::string> install(platform::Platform& app,
                                                         const Update& update,
                                                         Downloaded package) const;

 private:
  Updater(std::vector<std::string> endpoints, PublicKey key, Version current,
          zub::server::HttpClient manifest_client, zub::server::HttpClient package_client);

  std::vector<std::string> endpoints_;
  PublicKey key_;
  Version current_;
  zub::server::HttpClient manifest_client_;
  zub::server::HttpClient package_client_;
};

}  // namespace zub::updates
