// A certificate authority made for the test, so that tests speak real TLS on the loopback.
#pragma once

#include <filesystem>

#include "dev-zub/dev_zub.hpp"
#include "support/temp_folder.hpp"

namespace zub::test_support {

// The authority's own certificate, and a server certificate it signed for 127.0.0.1, localhost
// and every name under "zubs.localhost" (the hub return hosts of the tests). Made by the openssl
// program; throws when it fails.
class TestAuthority {
 public:
  TestAuthority();
  // PEM: the authority's certificate, the one a client trusts.
  std::filesystem::path certificate() const { return folder_.path() / "authority.pem"; }
  // The server's certificate and key, as a development Zub or a test server takes them.
  dev_zub::Tls server() const {
    return {folder_.path() / "server.pem", folder_.path() / "server.key"};
  }

 private:
  TempFolder folder_;
};

// A test authority that the HTTP clients built while it lives trust: SSL_CERT_FILE names it.
class TrustedAuthority : public TestAuthority {
 public:
  TrustedAuthority();
  ~TrustedAuthority();
  TrustedAuthority(const TrustedAuthority&) = delete;
  TrustedAuthority& operator=(const TrustedAuthority&) = delete;
};

}  // namespace zub::test_support
