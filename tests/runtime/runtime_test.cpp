/*
 * Checks the task runtime. spawn_task runs a body and gives a handle whose await returns the
 * result, or an empty optional if the body threw. spawn runs a body with no handle. stop cuts
 * short every runtime sleep and Wake wait, then joins all tasks, including tasks started by other
 * tasks. Wake keeps at most one pending signal, and wait reports whether it was woken before its
 * deadline or the stop.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/runtime.hpp"
#include "runtime/task.hpp"
#include "runtime/wake.hpp"

namespace zub::runtime {
namespace {

using namespace std::chrono_literals;

TEST(Task, AwaitGivesTheResult) {
  Runtime runtime;
  auto task = spawn_task(runtime, [] { return std::string("done"); });
  EXPECT_EQ(task.await(), "done");
}

TEST(Task, ATaskThatThrowsCountsAsFailed) {
  Runtime runtime;
  auto task = spawn_task(runtime, []() -> int { throw std::runtime_error("boom"); });
  // The exception does not reach the awaiting thread; it becomes an empty result.
  EXPECT_EQ(task.await(), std::nullopt);
}

TEST(Task, HandlesAreAwaitedInTheOrderChosenWhateverOrderTasksEnd) {
  Runtime runtime;
  std::latch second_done(1);
  std::vector<int> ended;
  std::mutex ended_mutex;
  auto first = spawn_task(runtime, [&] {
    // The first task cannot finish until the second has; awaiting first therefore blocks while
    // second runs, and both results still arrive.
    second_done.wait();
    std::lock_guard lock(ended_mutex);
    ended.push_back(1);
    return 1;
  });
  auto second = spawn_task(runtime, [&] {
    {
      std::lock_guard lock(ended_mutex);
      ended.push_back(2);
    }
    second_done.count_down();
    return 2;
  });
  EXPECT_EQ(first.await(), 1);
  EXPECT_EQ(second.await(), 2);
  EXPECT_EQ(ended, (std::vector<int>{2, 1}));
}

TEST(Task, ADroppedHandleLeavesTheTaskRunning) {
  std::atomic<bool> ran = false;
  std::latch release(1);
  {
    Runtime runtime;
    {
      // The handle goes out of scope while the task waits on the latch; dropping it must neither
      // cancel the task nor block.
      auto task = spawn_task(runtime, [&] {
        release.wait();
        ran = true;
        return 0;
      });
    }
    release.count_down();
  }  // the runtime joins its tasks
  EXPECT_TRUE(ran);
}

TEST(Runtime, StopEndsSleepsAndJoinsTasksStartedByTasks) {
  std::atomic<int> finished = 0;
  Runtime runtime;
  runtime.spawn([&] {
    runtime.spawn([&] {
      // Both hour-long sleeps end early at stop and return normally, so the code after them runs
      // and finished reaches 2.
      runtime.sleep(1h);
      ++finished;
    });
    runtime.sleep(1h);
    ++finished;
  });
  // Let both sleeps begin; stop must end them whenever they started.
  std::this_thread::sleep_for(20ms);
  runtime.stop();
  EXPECT_EQ(finished, 2);
}

TEST(Runtime, ATaskWhoseOutcomeIsKnownBeforeSpawnReturnsIsStillJoined) {
  // Whoever learns the outcome may stop the runtime at once; the task must be there to join.
  for (int i = 0; i < 200; ++i) {
    Runtime runtime;
    std::promise<void> ran;
    auto outcome = ran.get_future();
    std::atomic<bool> finished = false;
    runtime.spawn([&] {
      ran.set_value();
      std::this_thread::sleep_for(1ms);
      finished = true;
    });
    outcome.wait();
    runtime.stop();
    // A stop that missed the task would return while it still runs.
    EXPECT_TRUE(finished) << "round " << i;
  }
}

TEST(Runtime, ADetachedTaskThatThrowsEndsOnlyItself) {
  Runtime runtime;
  // A task with no handle that throws must not end the runtime or other tasks.
  runtime.spawn([] { throw std::runtime_error("boom"); });
  auto after = spawn_task(runtime, [] { return 7; });
  EXPECT_EQ(after.await(), 7);
}

TEST(Runtime, SleepWaitsItsDuration) {
  Runtime runtime;
  const auto start = Clock::now();
  runtime.sleep(30ms);
  EXPECT_GE(Clock::now() - start, 30ms);
}

TEST(Runtime, AnUnrepresentableDeadlineIsNone) {
  // The maximum duration added to now overflows, so no deadline exists; an empty deadline means no
  // time limit.
  EXPECT_EQ(deadline_after(Clock::duration::max()), std::nullopt);
  EXPECT_NE(deadline_after(1s), std::nullopt);
}

TEST(Wake, AStoredWakeUpEndsTheNextWaitAtOnce) {
  Runtime runtime;
  Wake wake;
  wake.signal();
  // A signal sent before any wait is stored and makes the next wait return true at once.
  EXPECT_TRUE(wake.wait(deadline_after(5s), runtime.stop_token()));
}

TEST(Wake, ManySignalsWhileNobodyWaitsCollapseIntoOne) {
  Runtime runtime;
  Wake wake;
  for (int i = 0; i < 5; ++i) wake.signal();
  EXPECT_TRUE(wake.wait(deadline_after(5s), runtime.stop_token()));
  const auto start = Clock::now();
  // Five signals leave one stored wake-up; once it is used, the next wait runs to its 30 ms
  // deadline and returns false.
  EXPECT_FALSE(wake.wait(deadline_after(30ms), runtime.stop_token()));
  EXPECT_GE(Clock::now() - start, 30ms);
}

TEST(Wake, AStoredWakeUpWinsOverAnExpiredTimer) {
  Runtime runtime;
  Wake wake;
  wake.signal();
  // A stored signal is checked before the deadline, so even a deadline already past returns true.
  EXPECT_TRUE(wake.wait(Clock::now() - 1s, runtime.stop_token()));
}

TEST(Wake, ASignalWakesAWaiterWithoutATimeLimit) {
  Runtime runtime;
  Wake wake;
  auto waiter = spawn_task(runtime, [&] { return wake.wait(std::nullopt, runtime.stop_token()); });
  // Ten milliseconds lets the waiter block first, so the signal wakes a wait in progress and is
  // not just stored.
  std::this_thread::sleep_for(10ms);
  wake.signal();
  EXPECT_EQ(waiter.await(), true);
}

TEST(Wake, StoppingTheRuntimeEndsAWaitAsNotWoken) {
  Runtime runtime;
  Wake wake;
  std::atomic<int> result = -1;
  runtime.spawn([&] { result = wake.wait(std::nullopt, runtime.stop_token()) ? 1 : 0; });
  std::this_thread::sleep_for(10ms);
  runtime.stop();
  // A wait ended by stop returns false, the same as a timeout.
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace zub::runtime
