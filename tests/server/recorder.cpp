/*
 * Runs a loopback HTTP server whose one pre-routing handler answers every request before any route
 * is looked up. Under a shared mutex it records each request's method and target and the peer's
 * port. The handler is installed before the server starts, and the readers take the same lock.
 */
#include "recorder.hpp"

#include <httplib.h>

#include <mutex>
#include <set>

#include "support/loopback_server.hpp"

namespace zub::test_support {

struct Recorder::Impl {
  mutable std::mutex mutex;
  std::vector<std::string> seen;
  std::set<int> ports;
  // Last, so that it stops before the notes its handler writes are dropped.
  LoopbackServer loopback;
};

Recorder::Recorder(bool keep_alive) : impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  httplib::Server& server = impl.loopback.server();
  // With at most one request per connection, each request arrives on its own connection.
  if (!keep_alive) server.set_keep_alive_max_count(1);
  server.set_pre_routing_handler(
      [&impl](const httplib::Request& request, httplib::Response& response) {
        std::scoped_lock lock(impl.mutex);
        impl.seen.push_back(request.method + " " + request.target);
        // Connections are counted as distinct peer ports, so a reused client port counts once.
        impl.ports.insert(request.remote_port);
        // A CONNECT gets 502, so no tunnel opens and a client using this as a proxy sees a
        // failure, not the target.
        if (request.method == "CONNECT") {
          response.status = 502;
        } else {
          response.set_content("noted", "text/plain");
        }
        return httplib::Server::HandlerResponse::Handled;
      });
  // Started last so that no request can arrive before the handler is in place.
  impl.loopback.start();
}

Recorder::~Recorder() = default;

std::string Recorder::address() const {
  return impl_->loopback.origin();
}

std::vector<std::string> Recorder::seen() const {
  std::scoped_lock lock(impl_->mutex);
  return impl_->seen;
}

std::size_t Recorder::connections() const {
  std::scoped_lock lock(impl_->mutex);
  return impl_->ports.size();
}

}  // namespace zub::test_support
