#include "recorder.hpp"

#include <httplib.h>

#include <mutex>
#include <set>
#include <thread>

namespace zub::test_support {

struct Recorder::Impl {
  httplib::Server server;
  int port = 0;
  std::thread thread;
  mutable std::mutex mutex;
  std::vector<std::string> seen;
  std::set<int> ports;
};

Recorder::Recorder(bool keep_alive) : impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  // With keep_alive false, each connection serves at most one request, so every request comes over
  // a new connection and adds to connections().
  if (!keep_alive) impl.server.set_keep_alive_max_count(1);
  impl.server.set_pre_routing_handler(
      [&impl](const httplib::Request& request, httplib::Response& response) {
        std::scoped_lock lock(impl.mutex);
        impl.seen.push_back(request.method + " " + request.target);
        // Connections are told apart by the client's source port, and the set counts each port
        // once.
        impl.ports.insert(request.remote_port);
        // A CONNECT is recorded like any other request but refused with 502.
        if (request.method == "CONNECT") {
          response.status = 502;
        } else {
          response.set_content("noted", "text/plain");
        }
        // Handled means no route is looked up, so every path gets this same answer.
        return httplib::Server::HandlerResponse::Handled;
      });
  impl.port = impl.server.bind_to_any_port("127.0.0.1");
  impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
  while (!impl.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

Recorder::~Recorder() {
  impl_->server.stop();
  impl_->thread.join();
}

std::string Recorder::address() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port);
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
