#include "runtime/runtime.hpp"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <string>

#include "runtime/log.hpp"

namespace zub::runtime {

std::optional<Clock::time_point> deadline_after(Clock::duration duration) {
  const auto now = Clock::now();
  if (duration > Clock::time_point::max() - now) return std::nullopt;
  return now + duration;
}

Runtime::~Runtime() {
  stop();
}

void Runtime::spawn(std::move_only_function<void()> body) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  // The thread is listed before its body can run, so that whoever learns the body's outcome
  // and then stops the runtime finds it there to join.
  std::lock_guard lock(mutex_);
  join_finished();
  std::thread thread([body = std::move(body), done]() mutable {
    try {
      body();
    } catch (const std::exception& error) {
      log_line(std::string("a task failed: ") + error.what());
    } catch (...) {
      log_line("a task failed");
    }
    done->store(true);
  });
  threads_.push_back({std::move(thread), std::move(done)});
}

// Reaps the threads whose bodies have ended, so that a long run keeps no dead threads.
// Called with mutex_ held; a finished body's thread ends at once, so the joins are short.
void Runtime::join_finished() {
  for (auto it = threads_.begin(); it != threads_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
}

void Runtime::stop() {
  stop_.request_stop();
  for (;;) {
    std::list<Thread> running;
    {
      std::lock_guard lock(mutex_);
      running.swap(threads_);
    }
    if (running.empty()) return;
    for (auto& t : running) t.thread.join();
  }
}

void Runtime::sleep(Clock::duration duration) const {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  const auto token = stop_.get_token();
  if (const auto deadline = deadline_after(duration)) {
    woken.wait_until(lock, token, *deadline, [] { return false; });
  } else {
    woken.wait(lock, token, [] { return false; });
  }
}

}  // namespace zub::runtime
