/*
 * Runs posted work in order on its own thread: post and run queue it under the mutex, serve drains
 * it, and the destructor ends serve only once the queue is empty.
 */
#include "platform/testing/event_loop.hpp"

#include <future>

namespace zub::platform::testing {

EventLoop::EventLoop() : thread_([this] { serve(); }) {}

EventLoop::~EventLoop() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  posted_.notify_all();
  thread_.join();
}

void EventLoop::post(std::move_only_function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  posted_.notify_all();
}

void EventLoop::run(std::move_only_function<void()> work) {
  // Waiting here would block the only thread that could run the work.
  if (on_loop_thread()) {
    work();
    return;
  }
  std::promise<void> done;
  auto finished = done.get_future();
  post([&] {
    work();
    done.set_value();
  });
  finished.wait();
}

void EventLoop::serve() {
  for (;;) {
    std::move_only_function<void()> work;
    {
      std::unique_lock lock(mutex_);
      posted_.wait(lock, [this] { return ending_ || !queue_.empty(); });
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs outside the lock, so work may post more work.
    work();
  }
}

}  // namespace zub::platform::testing
