// The HTTP clients through which every request to a server goes.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "zub/http_client.hpp"

namespace zub::zub {

struct ZubClient {
  HttpClient https;  // 4 s, no redirects, the environment's proxy settings
  HttpClient http;   // 4 s, no redirects, never a proxy

  // The http client for an address that begins with "http://", the https client otherwise.
  const HttpClient& for_address(std::string_view address) const;

  static std::expected<ZubClient, std::string> build();
};

// The hub's client: 8 s, no redirects, the environment's proxy settings.
std::expected<HttpClient, std::string> build_hub_client();

}  // namespace zub::zub
