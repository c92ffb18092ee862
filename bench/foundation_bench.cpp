// Figures for the address rules, the key fingerprint and reading a pairing file.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "addresses/addresses.hpp"
#include "keys/keys.hpp"
#include "pairing/saved_zub.hpp"

namespace {

void parse_address_typical(benchmark::State& state) {
  // A host and port with no scheme.
  for (auto _ : state) benchmark::DoNotOptimize(zub::addresses::parse_address("box.lan:8443"));
}
BENCHMARK(parse_address_typical);

void kind_of_address(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zub::addresses::kind_of("https://box.ts.net"));
}
BENCHMARK(kind_of_address);

void fingerprint_of_key(benchmark::State& state) {
  // Each iteration fingerprints the same fixed key text.
  const std::string key = "11qYAYKxCrfVS_7TyWQHOg7hcvPapiMlrwIaaPcHURo";
  for (auto _ : state) benchmark::DoNotOptimize(zub::keys::fingerprint(key));
}
BENCHMARK(fingerprint_of_key);

void load_pairing_of_five_addresses(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("zub-bench-" + std::to_string(::getpid())) / "zub.json";
  const zub::pairing::SavedZub zub{"11qYAYKxCrfVS_7TyWQHOg7hcvPapiMlrwIaaPcHURo",
                                   {"http://127.0.0.1:3790", "https://box.lan", "https://nas",
                                    "https://box.ts.net", "https://box.example"},
                                   "https://box.lan"};
  if (!zub::pairing::save_zub(path, zub)) {
    state.SkipWithError("could not write the pairing file");
    return;
  }
  // Each iteration reads and parses the file again, through whatever caching the system does.
  for (auto _ : state) benchmark::DoNotOptimize(zub::pairing::load_zub(path));
  // Removes the whole per-process folder, not only the file.
  std::filesystem::remove_all(path.parent_path());
}
BENCHMARK(load_pairing_of_five_addresses);

}  // namespace
