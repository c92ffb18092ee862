/*
 * Builds the clients for reaching servers: https uses the environment's proxy and http uses none,
 * both with 4 s. The hub client uses 8 s. A build error is passed up.
 */
#include "zub/zub_client.hpp"

#include <chrono>

namespace zub::zub {

using namespace std::chrono_literals;

const HttpClient& ZubClient::for_address(std::string_view address) const {
  // This prefix check is case-sensitive.
  return address.starts_with("http://") ? http : https;
}

std::expected<ZubClient, std::string> ZubClient::build() {
  auto https = HttpClient::build({.timeout = 4s, .proxy = true});
  if (!https) return std::unexpected(https.error());
  auto http = HttpClient::build({.timeout = 4s, .proxy = false});
  if (!http) return std::unexpected(http.error());
  return ZubClient{std::move(*https), std::move(*http)};
}

std::expected<HttpClient, std::string> build_hub_client() {
  return HttpClient::build({.timeout = 8s, .proxy = true});
}

}  // namespace zub::zub
