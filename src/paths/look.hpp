// A look over the saved addresses: every address is proved at once, and the first in list order
// that proves the saved key wins, whatever order the answers come in.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "paths/tried.hpp"
#include "runtime/runtime.hpp"
#include "runtime/task.hpp"
#include "server/proven.hpp"
#include "server/why.hpp"
#include "server/zub_client.hpp"

namespace zub::paths {

using ProbeResult = std::expected<zub::server::Proven, zub::server::Why>;
// The winner, or one Tried per address in list order when none proved itself.
using LookResult = std::expected<zub::server::Proven, std::vector<Tried>>;

// Proves one address with the saved key as the expected key.
[[nodiscard]] ProbeResult probe_task(const zub::server::ZubClient& client, std::string_view address,
                                     std::string_view key);

struct Probe {
  std::string address;
  runtime::Task<ProbeResult> task;
};

// Awaits the probes in list order and stops at the first success; the probes not yet awaited
// are left to run to their end and their results are discarded. A probe task that ended by
// throwing counts as Silent.
[[nodiscard]] LookResult first_in_order(std::vector<Probe> probes);

// Starts one probe task per address, all before awaiting any, and awaits them in list order.
[[nodiscard]] LookResult first_proven(runtime::Runtime& tasks, const zub::server::ZubClient& client,
                                      const std::string& key,
                                      const std::vector<std::string>& addresses);

}  // namespace zub::paths
