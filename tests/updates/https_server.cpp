#include "https_server.hpp"

#include <httplib.h>

namespace zub::updates::testing {

TestServer::TestServer(const TestAuthority* authority) {
  server_ = authority ? std::make_unique<test_support::LoopbackServer>(authority->server())
                      : std::make_unique<test_support::LoopbackServer>();
  server_->server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    ++requests_[request.path];
    const auto answer = answers_.find(request.path);
    if (answer == answers_.end()) {
      response.status = 404;
      return;
    }
    response.status = answer->second.status;
    response.set_content(answer->second.body, "application/octet-stream");
  });
  server_->start();
}

void TestServer::put(const std::string& path, int status, std::string body) {
  std::lock_guard lock(mutex_);
  answers_.insert_or_assign(path, Answer{status, std::move(body)});
}

int TestServer::requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto found = requests_.find(path);
  return found == requests_.end() ? 0 : found->second;
}

std::string TestServer::url(const std::string& path) const {
  return server_->origin() + path;
}

std::string closed_https_url() {
  return "https://127.0.0.1:" + std::to_string(test_support::closed_port()) +
         "/desktop/update.json";
}

}  // namespace zub::updates::testing
