// A hub for tests: https on 127.0.0.1, answering "/api/zubs/{id}" as a test tells it, and a Zub
// at a hub return host, which is always on port 443 of the loopback (held under a lock, so that
// test processes running side by side take turns).
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dev-zub/dev_zub.hpp"
#include "support/loopback_server.hpp"

namespace zub::testing {

struct HubAnswer {
  int status = 200;
  std::string body;
  // Held back until the test releases the hub's answers.
  bool held = false;
};

struct HubRequest {
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
};

class TestHub {
 public:
  explicit TestHub(const dev_zub::Tls& tls);
  ~TestHub();
  TestHub(const TestHub&) = delete;
  TestHub& operator=(const TestHub&) = delete;

  // The hub's base URL, the text of an origin: "https://localhost:{port}".
  std::string url() const;
  // What the hub answers from now on for the id.
  void answer(const std::string& zub_id, HubAnswer answer);
  std::vector<HubRequest> seen() const;
  // Lets every held answer go, now and from now on.
  void release();

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_signal_;
  bool released_ = false;
  std::map<std::string, HubAnswer> answers_;
  std::vector<HubRequest> seen_;
  // Last, so that it stops before what its handler touches goes.
  test_support::LoopbackServer server_;
};

// Port 443 of the loopback for as long as the object lives.
class Port443 {
 public:
  Port443();
  ~Port443();
  Port443(const Port443&) = delete;
  Port443& operator=(const Port443&) = delete;

 private:
  int lock_file_ = -1;
};

}  // namespace zub::testing
