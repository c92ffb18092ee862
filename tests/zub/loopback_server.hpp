// A cpp-httplib server of the tests' own on 127.0.0.1, serving on a thread of its own from
// start() until it is dropped.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace zub::test_support {

class LoopbackServer {
 public:
  LoopbackServer() = default;
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer() {
    server.stop();
    if (thread_.joinable()) thread_.join();
  }

  // Once the handlers are in place; returns when the server takes requests.
  void start() {
    port_ = server.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

  httplib::Server server;

 private:
  int port_ = 0;
  std::thread thread_;
};

}  // namespace zub::test_support
