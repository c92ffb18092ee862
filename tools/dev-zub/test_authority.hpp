// A certificate authority made for one test run, and a certificate from it for 127.0.0.1 and
// localhost, so that tests speak real TLS to a dev Zub.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "dev-zub/dev_zub.hpp"

namespace zub::dev_zub {

struct TestAuthority {
  std::filesystem::path certificate;  // PEM: the authority's own certificate, to be trusted
  Tls server;                         // a server certificate and key it signed
};

// Makes the authority and the server certificate in the folder with the openssl program.
std::expected<TestAuthority, std::string> make_test_authority(const std::filesystem::path& folder);

}  // namespace zub::dev_zub
