// What the zub tests share: the test authority that clients trust, quick clients, dev Zubs.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "dev-zub/dev_zub.hpp"
#include "server/zub_client.hpp"
#include "support/loopback_server.hpp"
#include "support/test_authority.hpp"

namespace zub::test_support {

using namespace std::chrono_literals;

enum class Scheme { Http, Https };

// Made once per test program; SSL_CERT_FILE names it, so clients built afterwards trust it.
const TestAuthority& test_authority();

// A client pair as the app builds it, with a time-out short enough to wait for in tests.
zub::server::ZubClient quick_client(std::chrono::milliseconds timeout = 700ms);

dev_zub::DevZub start_dev_zub(Scheme scheme, dev_zub::Options options = {});

// Sets an environment variable for its own lifetime.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
};

}  // namespace zub::test_support
