// The one-permit wake-up signal of the search loop.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>

#include "runtime/runtime.hpp"

namespace zub::runtime {

class Wake {
 public:
  // Wakes the waiter, or stores one wake-up for the next wait; further signals before that
  // wait are absorbed.
  void signal();

  // Waits for a wake-up until the deadline (none: no time limit) or until stop is requested.
  // A stored wake-up ends it at once and is used up. True when a wake-up ended the wait,
  // also when the deadline has passed as well.
  bool wait(std::optional<Clock::time_point> deadline, std::stop_token stop);

 private:
  std::mutex mutex_;
  std::condition_variable_any woken_;
  bool stored_ = false;
};

}  // namespace zub::runtime
