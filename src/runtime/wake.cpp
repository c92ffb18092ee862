/*
 * A mutex-guarded flag holds the one permit: signal sets it and notifies, and wait blocks until it
 * is set.
 */
#include "runtime/wake.hpp"

namespace zub::runtime {

void Wake::signal() {
  {
    std::lock_guard lock(mutex_);
    stored_ = true;
  }
  woken_.notify_all();
}

bool Wake::wait(std::optional<Clock::time_point> deadline, std::stop_token stop) {
  std::unique_lock lock(mutex_);
  const auto stored = [this] { return stored_; };
  const bool woken =
      deadline ? woken_.wait_until(lock, stop, *deadline, stored) : woken_.wait(lock, stop, stored);
  // A stop or time-out leaves the permit stored for the next wait.
  if (woken) stored_ = false;
  return woken;
}

}  // namespace zub::runtime
