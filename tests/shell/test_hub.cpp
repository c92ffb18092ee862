/*
 * Runs an https hub on the loopback that answers "/api/zubs/{id}" with whatever the test set for
 * that id, and 404 when nothing is set. The handler, answer(), release() and seen() share one
 * mutex over the answers, the recorded requests and the released flag. A held answer makes the
 * handler wait on the condition variable until release() sets the flag. From then on every held
 * answer goes out at once.
 */
#include "test_hub.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>

#include <httplib.h>

namespace zub::testing {

TestHub::TestHub(const dev_zub::Tls& tls) : server_(tls) {
  server_.server().Get(
      R"(/api/zubs/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
        // The answer for an id the test never set: 404 with an empty body.
        HubAnswer answer{.status = 404, .body = {}, .held = false};
        {
          std::unique_lock lock(mutex_);
          // Recorded before the lookup, so requests for unknown ids and held requests show up in
          // seen() too.
          seen_.push_back({request.path, {request.headers.begin(), request.headers.end()}});
          if (const auto found = answers_.find(request.matches[1].str()); found != answers_.end()) {
            answer = found->second;
          }
          // The wait gives up the mutex, so other requests and the test's own calls go on while
          // this one is held.
          if (answer.held) released_signal_.wait(lock, [this] { return released_; });
        }
        response.status = answer.status;
        response.set_content(answer.body, "application/json");
      });
  server_.start();
}

TestHub::~TestHub() {
  // A held answer would keep the server from stopping.
  release();
}

std::string TestHub::url() const {
  return server_.origin("localhost");
}

void TestHub::answer(const std::string& zub_id, HubAnswer answer) {
  std::lock_guard lock(mutex_);
  // Replaces any earlier answer for the id.
  answers_[zub_id] = std::move(answer);
}

void TestHub::release() {
  {
    std::lock_guard lock(mutex_);
    // The flag is set under the lock, so a handler checking the predicate cannot miss it between
    // its check and its wait.
    released_ = true;
  }
  released_signal_.notify_all();
}

std::vector<HubRequest> TestHub::seen() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

Port443::Port443() {
  // Test processes share this file, and the exclusive flock makes them take turns on the port.
  lock_file_ = open("/tmp/zub-tests-port-443.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (lock_file_ < 0) throw std::runtime_error("could not open the lock of port 443");
  // LOCK_EX blocks until the process that holds the lock unlocks it or closes its file.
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
