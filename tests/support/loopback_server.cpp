#include "support/loopback_server.hpp"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace zub::test_support {

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>()) {}

LoopbackServer::LoopbackServer(const dev_zub::Tls& tls)
    : server_(
          std::make_unique<httplib::SSLServer>(tls.certificate.c_str(), tls.private_key.c_str())),
      https_(true) {
  // is_valid() is false when the certificate or key cannot be loaded.
  if (!server_->is_valid()) throw std::runtime_error("the test server cannot read its certificate");
}

LoopbackServer::~LoopbackServer() {
  // A server that was never started has no thread to stop or join.
  if (!listener_.joinable()) return;
  server_->stop();
  listener_.join();
}

void LoopbackServer::start() {
  // A port of zero or less means the bind failed.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the test server cannot bind");
  // listen_after_bind() blocks on this thread until stop().
  listener_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() only ends a server that runs.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string LoopbackServer::origin(const std::string& host) const {
  return std::string(https_ ? "https" : "http") + "://" + host + ":" + std::to_string(port_);
}

std::uint16_t closed_port() {
  // Bind a port without listening, then free it.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 in the zeroed address lets the system choose a free one, which getsockname reads back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot find a free port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace zub::test_support
