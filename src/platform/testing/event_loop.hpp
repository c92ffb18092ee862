// A thread that runs posted work in order, standing in for the desktop's event loop.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace zub::platform::testing {

class EventLoop {
 public:
  EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;
  // Runs what is already posted, then ends the thread.
  ~EventLoop();

  void post(std::move_only_function<void()> work);
  // Runs the work on the loop and waits for it; inline when called on the loop.
  void run(std::move_only_function<void()> work);
  bool on_loop_thread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  void serve();

  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::move_only_function<void()>> queue_;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace zub::platform::testing
