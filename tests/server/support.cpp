/*
 * Helpers the server tests share: one test authority per process, client pairs with short
 * time-outs, dev Zubs started over HTTP or HTTPS, and an environment variable tied to a scope.
 */
#include "support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zub::test_support {
const TestAuthority& test_authority() {
  // A function-local static is built once, on first call, even when several threads call at once.
  static const TrustedAuthority authority;
  return authority;
}

zub::server::ZubClient quick_client(std::chrono::milliseconds timeout) {
  // Called only for its effect: the authority must exist before the clients are built so that they
  // trust it.
  test_authority();
  auto https = zub::server::HttpClient::build({.timeout = timeout, .proxy = true});
  auto http = zub::server::HttpClient::build({.timeout = timeout, .proxy = false});
  // Aborts because there is no test assertion to report through and no value to return.
  if (!https || !http) std::abort();
  return zub::server::ZubClient{*https, *http};
}

dev_zub::DevZub start_dev_zub(Scheme scheme, dev_zub::Options options) {
  if (scheme == Scheme::Https) options.tls = test_authority().server();
  auto zub = dev_zub::DevZub::start(std::move(options));
  if (!zub) {
    ADD_FAILURE() << zub.error();
    std::abort();
  }
  return std::move(*zub);
}

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
  setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
  unsetenv(name_);
}

}  // namespace zub::test_support
