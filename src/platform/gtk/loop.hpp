// The event-loop thread: GTK, WebKit and the tray are used there only. Other threads hand work
// over and, where they need an answer, wait for it.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace zub::platform::gtk {

// Marks the calling thread as the event loop's; called once, before the loop runs.
void set_loop_thread();
bool on_loop_thread();

// Runs the work on the event-loop thread, later; from any thread.
void post(std::move_only_function<void()> work);

// Runs the work on the event-loop thread and gives its result: at once on that thread, else by
// waiting for the loop to get to it.
template <typename Work>
auto call_on_loop(Work work) -> std::invoke_result_t<Work&> {
  using Result = std::invoke_result_t<Work&>;
  if (on_loop_thread()) return work();
  // Shared, so that the loop may still be leaving set_value when the waiter goes on.
  auto answer = std::make_shared<std::promise<Result>>();
  auto future = answer->get_future();
  post([&work, answer] {
    if constexpr (std::is_void_v<Result>) {
      work();
      answer->set_value();
    } else {
      answer->set_value(work());
    }
  });
  return future.get();
}

// For an operation that answers later through a callback on the loop: starts it there with the
// callback that delivers the answer, and waits for that. Never call it on the loop itself.
template <typename Result, typename Start>
Result wait_on_loop(Start start) {
  auto answer = std::make_shared<std::promise<Result>>();
  auto future = answer->get_future();
  post([&start, answer] {
    start([answer](Result result) { answer->set_value(std::move(result)); });
  });
  return future.get();
}

}  // namespace zub::platform::gtk
