/*
 * Builds the two server clients and the hub client, returning any build error's text, and picks
 * for each address the server client its requests use.
 */
#include "server/zub_client.hpp"

namespace zub::server {

const HttpClient& ZubClient::for_address(std::string_view address) const {
  return address.starts_with("http://") ? http : https;
}

std::expected<ZubClient, std::string> ZubClient::build() {
  auto https = HttpClient::build({.timeout = kZubTimeout, .proxy = true});
  if (!https) return std::unexpected(https.error());
  auto http = HttpClient::build({.timeout = kZubTimeout, .proxy = false});
  if (!http) return std::unexpected(http.error());
  return ZubClient{std::move(*https), std::move(*http)};
}

std::expected<HttpClient, std::string> build_hub_client() {
  return HttpClient::build({.timeout = kHubTimeout, .proxy = true});
}

}  // namespace zub::server
