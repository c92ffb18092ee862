// The task runtime: tasks on threads of their own, sleeps, and an orderly stop.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace zub::runtime {

using Clock = std::chrono::steady_clock;

// now + duration on the monotonic clock; none when that instant cannot be represented.
[[nodiscard]] std::optional<Clock::time_point> deadline_after(Clock::duration duration);

class Runtime {
 public:
  Runtime() = default;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  // Stops and joins every task.
  ~Runtime();

  // Runs body as a task of its own; nobody waits for it. A body that throws ends its task.
  void spawn(std::move_only_function<void()> body);

  // Ends every sleep and wait of the tasks at once and joins them, also those they start
  // meanwhile. The app itself never stops its runtime; tests and benchmarks do.
  void stop();
  bool stopping() const { return stop_.stop_requested(); }
  std::stop_token stop_token() const { return stop_.get_token(); }

  // Sleeps for the duration; ends early only when the runtime stops.
  void sleep(Clock::duration duration) const;

 private:
  struct Thread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void join_finished();

  std::stop_source stop_;
  std::mutex mutex_;
  std::list<Thread> threads_;
};

}  // namespace zub::runtime
