// Real servers on 127.0.0.1 for the update tests: https with certificates of a test authority
// made by openssl at test time, and plain http.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "support.hpp"
#include "support/loopback_server.hpp"
#include "support/test_authority.hpp"

namespace zub::updates::testing {

using test_support::TestAuthority;
using test_support::TrustedAuthority;

// Serves what the test puts at each path with GET and counts the requests for each path.
class TestServer {
 public:
  // https with the authority's certificate, or plain http without one.
  explicit TestServer(const TestAuthority* authority);
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  void put(const std::string& path, int status, std::string body);
  // Serves the file's bytes with status 200, read piece by piece as they are sent.
  void put_file(const std::string& path, const std::filesystem::path& file);
  // Serves a body that never ends, in chunks, with status 200.
  void put_endless(const std::string& path);
  int requests(const std::string& path) const;
  // The server's URL for the path.
  std::string url(const std::string& path) const;

 private:
  struct Answer {
    int status;
    std::string body;
    std::filesystem::path file{};  // served instead of the body when set
    bool endless = false;
  };

  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::map<std::string, int> requests_;
  // Last, so that it stops before what its handler touches goes.
  std::unique_ptr<test_support::LoopbackServer> server_;
};

// An https URL on 127.0.0.1 where nothing listens.
std::string closed_https_url();

}  // namespace zub::updates::testing
