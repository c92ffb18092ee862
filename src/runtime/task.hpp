// Tasks whose result someone awaits.
#pragma once

#include <exception>
#include <future>
#include <optional>
#include <type_traits>
#include <utility>

#include "runtime/runtime.hpp"

namespace zub::runtime {

template <typename T>
class Task {
 public:
  explicit Task(std::future<T> result) : result_(std::move(result)) {}

  // Waits for the task to end: its result, or none when it failed (threw). Once only.
  [[nodiscard]] std::optional<T> await() {
    try {
      return result_.get();
    } catch (...) {
      return std::nullopt;
    }
  }

  // Dropping a Task detaches it: the task runs on and its result is discarded.

 private:
  std::future<T> result_;
};

// Runs body as a task and hands back its handle.
template <typename Body>
auto spawn_task(Runtime& runtime, Body body) -> Task<std::invoke_result_t<Body&>> {
  using T = std::invoke_result_t<Body&>;
  std::promise<T> promise;
  Task<T> task(promise.get_future());
  runtime.spawn([body = std::move(body), promise = std::move(promise)]() mutable {
    try {
      promise.set_value(body());
    } catch (...) {
      promise.set_exception(std::current_exception());
    }
  });
  return task;
}

}  // namespace zub::runtime
