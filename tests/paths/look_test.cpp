/*
 * Checks first_in_order, which awaits the address probes in list order, not in the order they
 * finish. It returns the first proven success at once without waiting for later probes. When none
 * succeeds, it returns every address with its reason in list order, and a probe that throws counts
 * as Why::Silent.
 */
#include <latch>
#include <stdexcept>

#include <gtest/gtest.h>

#include "paths/look.hpp"

namespace zub::paths {
namespace {

using zub::server::Why;

// Pairs an address with its probe body, spawned at once as a task on the given runtime.
Probe probe(runtime::Runtime& tasks, std::string address, std::function<ProbeResult()> body) {
  return {std::move(address), runtime::spawn_task(tasks, std::move(body))};
}

TEST(FirstInOrder, TriedFollowsTheListWhateverOrderProbesEndIn) {
  runtime::Runtime tasks;
  std::latch last_done(1);
  std::vector<Probe> probes;
  probes.push_back(probe(tasks, "https://a.example", [&]() -> ProbeResult {
    // a finishes only after c has finished, so probes end in the order c, b, a while the result
    // still follows the list.
    last_done.wait();
    return std::unexpected(Why::NotZub);
  }));
  probes.push_back(probe(tasks, "https://b.example",
                         []() -> ProbeResult { throw std::runtime_error("the probe broke"); }));
  probes.push_back(probe(tasks, "https://c.example", [&]() -> ProbeResult {
    last_done.count_down();
    return std::unexpected(Why::AnotherZub);
  }));
  EXPECT_EQ(
      first_in_order(std::move(probes)),
      LookResult(std::unexpected(std::vector<Tried>{{"https://a.example", Why::NotZub},
                                                    {"https://b.example", Why::Silent},
                                                    {"https://c.example", Why::AnotherZub}})));
}

TEST(FirstInOrder, TheFirstSuccessInListOrderWinsWithoutWaitingForTheRest) {
  runtime::Runtime tasks;
  std::latch release(1);
  std::vector<Probe> probes;
  probes.push_back(
      probe(tasks, "https://a.example", [] { return ProbeResult(std::unexpected(Why::Silent)); }));
  probes.push_back(probe(tasks, "https://b.example", [] {
    return ProbeResult(zub::server::Proven{"https://b.example", "K"});
  }));
  probes.push_back(probe(tasks, "https://c.example", [&] {
    release.wait();  // still running when the look ends
    return ProbeResult(zub::server::Proven{"https://c.example", "K"});
  }));
  EXPECT_EQ(first_in_order(std::move(probes)),
            LookResult(zub::server::Proven{"https://b.example", "K"}));
  // Lets c finish, so the runtime can join it when it goes out of scope at the end of the test.
  release.count_down();
}

TEST(FirstInOrder, NoAddressesProveNothing) {
  // An empty list is a failure with nothing tried.
  EXPECT_EQ(first_in_order({}), LookResult(std::unexpected(std::vector<Tried>{})));
}

}  // namespace
}  // namespace zub::paths
