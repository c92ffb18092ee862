// A server of the test's own on 127.0.0.1: cpp-httplib on a port of its choosing, listening on a
// thread of its own from start() until the object goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "dev-zub/dev_zub.hpp"

namespace httplib {
class Server;
}

namespace zub::test_support {

class LoopbackServer {
 public:
  // Plain http.
  LoopbackServer();
  // https with the certificate and key.
  explicit LoopbackServer(const dev_zub::Tls& tls);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Where the test adds its handlers and settings, before start().
  httplib::Server& server() { return *server_; }
  // Binds, listens, and returns once the server runs; throws when it cannot bind.
  void start();
  int port() const { return port_; }
  // "http://127.0.0.1:{port}", or https, or the host given instead of 127.0.0.1.
  std::string origin(const std::string& host = "127.0.0.1") const;

 private:
  std::unique_ptr<httplib::Server> server_;
  bool https_ = false;
  int port_ = 0;
  std::thread listener_;
};

// A port on 127.0.0.1 where nothing listens: connections to it are refused.
std::uint16_t closed_port();

}  // namespace zub::test_support
