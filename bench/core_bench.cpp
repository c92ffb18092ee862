// Figures for the core: view as the pages poll it, and a look from its wake-up to the
// connection, on the testing platform against dev Zubs on 127.0.0.1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <variant>

#include "commands/commands.hpp"
#include "dev-zub/dev_zub.hpp"
#include "platform/testing/test_platform.hpp"
#include "runtime/runtime.hpp"
#include "shell/loop.hpp"
#include "shell/page_json.hpp"
#include "shell/shell.hpp"

namespace {

using namespace std::chrono_literals;

// A Shell on the testing platform; the pairing file goes to the temporary folder.
std::shared_ptr<zub::shell::Shell> make_shell(zub::platform::Platform& app,
                                              zub::runtime::Runtime& tasks,
                                              std::optional<zub::pairing::SavedZub> zub) {
  auto client = zub::server::ZubClient::build();
  auto hub_client = zub::server::build_hub_client();
  auto home = zub::url::Url::parse("zub-app://localhost/");
  // Any part that fails to build yields a null shell instead of an error message, so each
  // benchmark checks for null and skips.
  if (!client || !hub_client || !home) return nullptr;
  // The shell is shared so the loop task can hold a copy of the pointer while the benchmark thread
  // polls the same shell.
  return std::make_shared<zub::shell::Shell>(
      app, tasks, "https://hub.test", "zubs.test", std::move(*hub_client),
      std::filesystem::temp_directory_path() / "zub-core-bench.json", std::move(*home),
      std::move(*client), zub::shell::ShellState::at_start(std::move(zub)));
}

// Times building the view from a shell at its start state and turning it into JSON text. No loop
// runs, so the state stays fixed across iterations.
void view_with_five_addresses(benchmark::State& state) {
  zub::platform::testing::TestPlatform app;
  zub::runtime::Runtime tasks;
  const auto shell = make_shell(
      app, tasks,
      zub::pairing::SavedZub{
          .key = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
          .addresses = {"http://127.0.0.1:3790", "https://box.lan:8443", "https://[fd00::5]",
                        "https://box.tail1234.ts.net", "https://zub.example.com"},
          .last = "https://box.lan:8443"});
  if (!shell) {
    state.SkipWithError("the shell could not be built");
    return;
  }
  // DoNotOptimize keeps the JSON text from being thrown away, so both the view and its
  // serialisation are timed.
  for (auto _ : state) {
    benchmark::DoNotOptimize(zub::shell::to_json_text(zub::commands::view(*shell)));
  }
}
// Nine repetitions, with only their mean, median and spread reported.
BENCHMARK(view_with_five_addresses)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The state's lock is held only for this one read, which lets the benchmark poll while the loop
// thread changes the phase.
bool is_connected(zub::shell::Shell& shell) {
  return std::holds_alternative<zub::shell::Connected>(shell.state.lock()->phase);
}

// Three saved addresses on 127.0.0.1; the first answers, nothing listens at the other two.
void look_from_wake_up_to_connected(benchmark::State& state) {
  auto zub = zub::dev_zub::DevZub::start({});
  std::vector<std::string> addresses;
  if (zub) addresses.push_back(zub->address());
  for (int i = 0; i < 2; ++i) {
    // Each extra dev Zub is destroyed when gone leaves scope at the end of its pass; only its
    // address is kept.
    auto gone = zub::dev_zub::DevZub::start({});
    if (gone) addresses.push_back(gone->address());
  }
  zub::platform::testing::TestPlatform app;
  app.open_window("main", "zub-app://localhost/");
  zub::runtime::Runtime tasks;
  const auto shell = make_shell(
      app, tasks,
      zub::pairing::SavedZub{.key = zub ? zub->key() : "", .addresses = addresses, .last = {}});
  // Exactly three addresses are required: if an extra dev Zub failed to start, this is no longer
  // the case of one answering and two silent, so the run is skipped.
  if (!zub || addresses.size() != 3 || !shell) {
    state.SkipWithError("the dev Zubs or the shell could not start");
    return;
  }
  // Both intervals are an hour, far longer than the measured iterations. The wait on the next line
  // keeps the first connection out of the figures.
  tasks.spawn([shell] { zub::shell::shell_loop(shell, {.look_pause = 1h, .watch_interval = 1h}); });
  while (!is_connected(*shell)) std::this_thread::yield();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // The clock starts before look_again, so the call's own cost is included.
    zub::commands::look_again(*shell);
    while (!is_connected(*shell)) std::this_thread::yield();
    // With UseManualTime, this elapsed time is what gets reported, not the framework's own timer.
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  tasks.stop();
  // The pairing file sits at a fixed name in the shared temporary folder, so it is removed once
  // the loop task is stopped.
  std::filesystem::remove(shell->saved_path);
}
BENCHMARK(look_from_wake_up_to_connected)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
