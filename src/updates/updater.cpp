/*
 * Builds and runs the updater. build turns the settings JSON into endpoint URLs, a minisign public
 * key, the running version and two HTTP clients with different timeouts. check asks each endpoint
 * for a manifest and picks this platform's package when the version is newer. download streams
 * that package into a new private folder and verifies its signature against the announced version.
 * install verifies it again, writes and starts an installer, and exits the app. Each call takes
 * the result of the one before it.
 */
#include "updates/updater.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <string_view>
#include <system_error>

#include "runtime/unique_fd.hpp"
#include "updates/installer.hpp"

namespace zub::updates {
namespace {

using namespace std::chrono_literals;

// An update manifest is small; a package may be large on a slow line.
constexpr auto kManifestTimeout = 30s;
constexpr auto kPackageTimeout = 15min;
// The downloaded package's name inside its folder.
constexpr std::string_view kDownloadName = "download";

bool is_https(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  return url.size() > kScheme.size() &&
         std::ranges::equal(url.substr(0, kScheme.size()), kScheme, [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
         });
}

zub::server::Request get_request(const std::string& url, std::size_t max_body) {
  return {.method = zub::server::Method::Get,
          .url = url,
          .headers = {},
          .body = {},
          .max_body = max_body};
}

// Turns transport failures and every status other than 200, 204 included, into error text, so
// callers only ever see a 200 body.
std::expected<zub::server::Response, std::string> answer_of(
    std::expected<zub::server::Response, zub::server::HttpFailure> response) {
  if (!response) return std::unexpected(response.error().message);
  if (response->status != 200) {
    return std::unexpected("answered with status " + std::to_string(response->status));
  }
  return std::move(*response);
}

std::expected<UpdateManifest, std::string> fetch_manifest(const zub::server::HttpClient& client,
                                                          const std::string& endpoint) {
  // Whatever an endpoint's answer does to the reading of it, the next endpoint is asked.
  try {
    // The body is capped at kMaxManifestBody; a failure to send or parse becomes this endpoint's
    // error, and check moves on.
    const auto response = answer_of(client.send(get_request(endpoint, kMaxManifestBody)));
    if (!response) return std::unexpected(response.error());
    return read_update_manifest(response->body);
  } catch (const std::exception& failure) {
    return std::unexpected(std::string("the answer cannot be read: ") + failure.what());
  }
}

std::string errno_text() {
  return std::generic_category().message(errno);
}

}  // namespace

Updater::Updater(std::vector<std::string> endpoints, PublicKey key, Version current,
                 zub::server::HttpClient manifest_client, zub::server::HttpClient package_client)
    : endpoints_(std::move(endpoints)),
      key_(key),
      current_(std::move(current)),
      manifest_client_(std::move(manifest_client)),
      package_client_(std::move(package_client)) {}

std::expected<Updater, std::string> Updater::build(const UpdateSettings& settings) {
  const auto& updater = settings.updater;
  // A settings value that is not an object counts as having no endpoints instead of being
  // searched.
  const auto endpoints = updater.is_object() ? updater.find("endpoints") : updater.end();
  if (endpoints == updater.end() || !endpoints->is_array() || endpoints->empty()) {
    return std::unexpected("the update settings name no endpoints");
  }
  std::vector<std::string> urls;
  for (const auto& endpoint : *endpoints) {
    // One non-string entry refuses the whole list. Entries are checked in order, so the first one
    // that is not https is the one named.
    if (!endpoint.is_string()) return std::unexpected("the update settings name no endpoints");
    urls.push_back(endpoint.get<std::string>());
    if (!is_https(urls.back())) {
      return std::unexpected("the update endpoint " + urls.back() + " is not https");
    }
  }
  const auto pubkey = updater.find("pubkey");
  if (pubkey == updater.end() || !pubkey->is_string()) {
    return std::unexpected("the update settings name no public key");
  }
  auto key = read_public_key(pubkey->get<std::string>());
  if (!key) return std::unexpected(key.error());
  // read_version also accepts a leading "v", so "v1.2.3" passes.
  auto current = read_version(settings.version);
  if (!current) {
    return std::unexpected("the running version \"" + settings.version +
                           "\" is not a semantic version");
  }
  auto manifest_client =
      zub::server::HttpClient::build({.timeout = kManifestTimeout, .proxy = true});
  if (!manifest_client) return std::unexpected(manifest_client.error());
  // The package client gets the long timeout, and both clients use the proxy setting.
  auto package_client = zub::server::HttpClient::build({.timeout = kPackageTimeout, .proxy = true});
  if (!package_client) return std::unexpected(package_client.error());
  return Updater(std::move(urls), *key, std::move(*current), std::move(*manifest_client),
                 std::move(*package_client));
}

std::expected<std::optional<Update>, std::string> Updater::check() const {
  std::string failures;
  for (const auto& endpoint : endpoints_) {
    auto manifest = fetch_manifest(manifest_client_, endpoint);
    if (!manifest) {
      // Reasons are joined as "endpoint: reason" with "; " between, e.g. "a: timeout; b: answered
      // with status 404".
      failures += (failures.empty() ? "" : "; ") + endpoint + ": " + manifest.error();
      continue;
    }
    // The first usable manifest decides even when it is not newer: an equal or lower version ends
    // the search with no update, and the next endpoint is not asked.
    if (manifest->version <= current_) return std::nullopt;
    auto package = manifest->package_for(kPlatform);
    // A newer manifest that has no package for this platform is a failure of the whole check;
    // later endpoints are not asked.
    if (!package) return std::unexpected(package.error());
    return Update{std::move(manifest->version), std::move(*package)};
  }
  return std::unexpected("no update endpoint gave an update manifest (" + failures + ")");
}

std::expected<Downloaded, std::string> Updater::download(const Update& update) const {
  // The URL comes from the fetched manifest, so https is required again here, not only for the
  // endpoints.
  if (!is_https(update.package.url)) {
    return std::unexpected("the package address " + update.package.url + " is not https");
  }
  auto folder = PrivateFolder::create();
  if (!folder) return std::unexpected(folder.error());
  // The folder exists before the file. Every early return after this drops package, which takes
  // the folder and file with it.
  Downloaded package{std::move(*folder), {}};
  package.file = package.folder.path() / kDownloadName;
  runtime::UniqueFd file(
      ::open(package.file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.get() < 0) return std::unexpected("cannot write the package: " + errno_text());
  const auto response = answer_of(
      package_client_.send_to_file(get_request(update.package.url, kMaxPackageBody), file.get()));
  if (!response) {
    return std::unexpected("the download of " + update.package.url +
                           " failed: " + response.error());
  }
  // Close is checked because a write error may show only there. The signature is then checked on
  // the complete file, against the version the manifest announced.
  if (file.close() != 0) return std::unexpected("cannot write the package: " + errno_text());
  if (auto verified = verify_package(key_, update.package.signature, package.file, update.version);
      !verified) {
    return std::unexpected(verified.error());
  }
  return package;
}

std::expected<void, std::string> Updater::install(platform::Platform& app, const Update& update,
                                                  Downloaded package) const {
  // The file has sat on disk through the wait for the window, so its signature is checked again
  // just before it is run.
  if (auto verified = verify_package(key_, update.package.signature, package.file, update.version);
      !verified) {
    return std::unexpected(verified.error());
  }
  const auto installer = write_installer(package.file, package.folder.path());
  if (!installer) return std::unexpected(installer.error());
  // The installer runs from the folder after the app has ended.
  package.folder.leave_at_exit();
  // The window state is saved, and the single-instance listener and the tray item are let go,
  // so that an installer that starts the new app at once finds no instance to hand over to.
  app.clean_up_before_exit();
  // When the start fails, the clean-up above has already run and is not undone.
  if (auto started = start_installer(*installer); !started) {
    return std::unexpected(started.error());
  }
  package.folder.keep();
  // The app exits only after the folder has been kept for the running installer.
  app.exit(0);
  return {};
}

}  // namespace zub::updates
