/*
 * Implements EndlessServer on a LoopbackServer whose handlers answer every GET and POST path with
 * a chunked body of spaces. The body is sent 16 KiB at a time until the client stops accepting
 * writes, or until kEnough bytes have gone out, at which point the flag is set and the body ends.
 */
#include "endless_server.hpp"

#include <atomic>

#include <httplib.h>

#include "support/loopback_server.hpp"

namespace zub::test_support {

struct EndlessServer::Impl {
  // Written from the server's threads and read from the test's thread, hence atomic.
  std::atomic<bool> read_enough = false;
  // Last, so that it stops before the flag goes.
  LoopbackServer loopback;
};

EndlessServer::EndlessServer() : impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  // Handler and provider capture Impl by reference; Impl sits on the heap behind impl_, so the
  // reference stays valid for the server's whole life.
  const auto endless = [&impl](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("application/json",
                                          [&impl](std::size_t offset, httplib::DataSink& sink) {
                                            static const std::string spaces(16 * 1024, ' ');
                                            // offset counts the bytes already sent, so with
                                            // 16384-byte chunks the flag is set once 4096 chunks,
                                            // that is 64 MiB, have gone.
                                            if (offset >= kEnough) {
                                              impl.read_enough = true;
                                              return false;
                                            }
                                            // False once the client has hung up.
                                            return sink.write(spaces.data(), spaces.size());
                                          });
  };
  impl.loopback.server().Get(".*", endless);
  impl.loopback.server().Post(".*", endless);
  // Routes are registered before start so that no request arrives at a server without handlers.
  impl.loopback.start();
}

EndlessServer::~EndlessServer() = default;

std::string EndlessServer::address() const {
  return impl_->loopback.origin();
}

bool EndlessServer::read_enough() const {
  return impl_->read_enough;
}

}  // namespace zub::test_support
