#include "test_hub.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>

#include <httplib.h>

namespace zub::testing {

TestHub::TestHub(const dev_zub::Tls& tls)
    : server_(
          std::make_unique<httplib::SSLServer>(tls.certificate.c_str(), tls.private_key.c_str())) {
  server_->Get(
      R"(/api/zubs/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
        HubAnswer answer{.status = 404, .body = {}, .held = false};
        {
          std::unique_lock lock(mutex_);
          seen_.push_back({request.path, {request.headers.begin(), request.headers.end()}});
          if (const auto found = answers_.find(request.matches[1].str()); found != answers_.end()) {
            answer = found->second;
          }
          if (answer.held) released_signal_.wait(lock, [this] { return released_; });
        }
        response.status = answer.status;
        response.set_content(answer.body, "application/json");
      });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the test hub could not listen");
  listener_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() only ends a server that runs.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHub::~TestHub() {
  release();
  server_->stop();
  listener_.join();
}

std::string TestHub::url() const {
  return "https://localhost:" + std::to_string(port_);
}

void TestHub::answer(const std::string& zub_id, HubAnswer answer) {
  std::lock_guard lock(mutex_);
  answers_[zub_id] = std::move(answer);
}

void TestHub::release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  released_signal_.notify_all();
}

std::vector<HubRequest> TestHub::seen() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

Port443::Port443() {
  lock_file_ = open("/tmp/zub-tests-port-443.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (lock_file_ < 0) throw std::runtime_error("could not open the lock of port 443");
  if (flock(lock_file_, LOCK_EX) != 0) {
    close(lock_file_);
    throw std::runtime_error("could not take the lock of port 443");
  }
}

Port443::~Port443() {
  flock(lock_file_, LOCK_UN);
  close(lock_file_);
}

}  // namespace zub::testing
