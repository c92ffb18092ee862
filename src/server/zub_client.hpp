// The HTTP clients through which every request to a server goes.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "server/http_client.hpp"

namespace zub::server {

// How long one request to a Zub server may take, and one to the hub.
inline constexpr std::chrono::seconds kZubTimeout{4};
inline constexpr std::chrono::seconds kHubTimeout{8};

struct ZubClient {
  HttpClient https;  // kZubTimeout, no redirects, the environment's proxy settings
  HttpClient http;   // kZubTimeout, no redirects, never a proxy

  // The http client for an address that begins with "http://", the https client otherwise.
  const HttpClient& for_address(std::string_view address) const;

  [[nodiscard]] static std::expected<ZubClient, std::string> build();
};

// The hub's client: kHubTimeout, no redirects, the environment's proxy settings.
[[nodiscard]] std::expected<HttpClient, std::string> build_hub_client();

}  // namespace zub::server
