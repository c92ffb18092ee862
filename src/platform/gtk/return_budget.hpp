// How often a window may go back to a page by itself: a page that sends the window away, or ends
// its web process, each time it loads must not keep the window going round for ever.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace zub::platform::gtk {

class ReturnBudget {
 public:
  using Clock = std::chrono::steady_clock;

  ReturnBudget(std::size_t returns, Clock::duration period) : returns_(returns), period_(period) {}

  // Whether one more return fits within the period; one that fits is counted.
  bool take(Clock::time_point now = Clock::now()) {
    while (!taken_.empty() && now - taken_.front() >= period_) taken_.pop_front();
    if (taken_.size() >= returns_) return false;
    taken_.push_back(now);
    return true;
  }

 private:
  std::size_t returns_;
  Clock::duration period_;
  std::deque<Clock::time_point> taken_;
};

}  // namespace zub::platform::gtk
