/*
 * Proves every saved address at the same time and picks the winner by list order. first_proven
 * spawns all the tasks before awaiting any. first_in_order then awaits them one by one and gives
 * either the first success or one Tried entry per address.
 */
#include "paths/look.hpp"

#include "server/prove.hpp"

namespace zub::paths {

ProbeResult probe_task(const zub::server::ZubClient& client, std::string_view address,
                       std::string_view key) {
  return zub::server::prove(client, address, key);
}

LookResult first_in_order(std::vector<Probe> probes) {
  std::vector<Tried> tried;
  for (auto& probe : probes) {
    auto result = probe.task.await();
    // An empty outer result, meaning the task gave no value, is recorded as Silent; an inner error
    // carries the proof's own reason.
    if (!result) {
      tried.push_back({std::move(probe.address), zub::server::Why::Silent});
    } else if (!*result) {
      tried.push_back({std::move(probe.address), result->error()});
    } else {
      return std::move(**result);
    }
  }
  return std::unexpected(std::move(tried));
}

LookResult first_proven(runtime::Runtime& tasks, const zub::server::ZubClient& client,
                        const std::string& key, const std::vector<std::string>& addresses) {
  std::vector<Probe> probes;
  probes.reserve(addresses.size());
  for (const auto& address : addresses) {
    probes.push_back({address, runtime::spawn_task(tasks, [client, address, key] {
                        return probe_task(client, address, key);
                      })});
  }
  return first_in_order(std::move(probes));
}

}  // namespace zub::paths
