/*
 * Test helpers: a certificate authority made once per process in a temporary folder, clients and
 * development Zubs set up against it, a loopback port with no listener, and an environment
 * variable set for a scope. The authority is built on the first call to test_authority(), and that
 * call points SSL_CERT_FILE at its certificate, so quick_client and start_dev_zub call it before
 * they build anything that uses TLS. A failed setup aborts the process.
 */
#include "support.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace zub::test_support {
namespace {

struct Authority {
  std::filesystem::path folder;
  dev_zub::TestAuthority made;

  Authority() {
    // mkdtemp replaces the trailing XXXXXX in place, so after the call the pattern string holds
    // the new folder's name.
    std::string pattern = (std::filesystem::temp_directory_path() / "zub-ca-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    auto authority = dev_zub::make_test_authority(folder);
    if (!authority) {
      ADD_FAILURE() << authority.error();
      std::abort();
    }
    made = *authority;
    // The overwrite flag 1 replaces any SSL_CERT_FILE that was already set.
    setenv("SSL_CERT_FILE", made.certificate.c_str(), 1);
  }
  ~Authority() { std::filesystem::remove_all(folder); }
};

}  // namespace

const dev_zub::TestAuthority& test_authority() {
  // A function-local static is built once, on the first call, even when threads race; its
  // destructor removes the folder when the program exits.
  static const Authority authority;
  return authority.made;
}

zub::ZubClient quick_client(std::chrono::milliseconds timeout) {
  // Called only for its side effect, so that SSL_CERT_FILE is set before the clients are built.
  test_authority();
  auto https = zub::HttpClient::build({.timeout = timeout, .proxy = true});
  auto http = zub::HttpClient::build({.timeout = timeout, .proxy = false});
  if (!https || !http) std::abort();
  return zub::ZubClient{*https, *http};
}

dev_zub::DevZub start_dev_zub(Scheme scheme, dev_zub::Options options) {
  if (scheme == Scheme::Https) options.tls = test_authority().server;
  auto zub = dev_zub::DevZub::start(std::move(options));
  if (!zub) {
    ADD_FAILURE() << zub.error();
    std::abort();
  }
  return std::move(*zub);
}

// Binding port 0 lets the kernel choose a free loopback port, and getsockname reads it back;
// closing the socket leaves that port with no listener, so connecting to it is refused unless
// something else takes it.
std::uint16_t closed_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
  setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
  // The variable is removed, not restored, so any value it had before the constructor ran is lost.
  unsetenv(name_);
}

}  // namespace zub::test_support
