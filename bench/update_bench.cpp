// Memory of an update download: a large signed package fetched and verified from a loopback
// https server. The counter is how far the process's peak resident memory rose over the run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "https_server.hpp"
#include "support.hpp"
#include "updates/updater.hpp"

namespace {

using namespace zub::updates;
using namespace zub::updates::testing;

// The package is written as 400 pieces of 1 MiB.
constexpr std::size_t kPackageMiB = 400;

// A field of /proc/self/status, in KiB.
long status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // std::stol skips the spaces after the colon and stops at " kB". A line "VmRSS:   20480 kB"
    // gives 20480.
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  }
  // A missing field gives -1, which makes any difference computed from it meaningless.
  return -1;
}

// The peak so far starts again from the resident memory of now.
void reset_peak() {
  // The temporary stream is flushed and closed when this statement ends, so the reset has happened
  // before the next read.
  std::ofstream("/proc/self/clear_refs") << "5";
}

void write_package(const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary);
  std::string piece(1 << 20, '\0');
  for (std::size_t mib = 0; mib < kPackageMiB; ++mib) {
    for (std::size_t i = 0; i < piece.size(); ++i) {
      // Byte 1 of the first MiB is 31 and of the second is 32, so no two pieces are identical.
      piece[i] = static_cast<char>((i * 31 + mib) % 251);
    }
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
}

void package_download_peak_rss(benchmark::State& state) {
  const TempFolder folder;
  const SigningKey key;
  const TrustedAuthority authority;
  ::setenv("TMPDIR", folder.path().c_str(), 1);
  const auto package = folder.path() / "zub-setup";
  write_package(package);
  TestServer server(&authority);
  server.put_file("/zub-setup", package);
  // The offered version 0.2.0 is above the running 0.1.2. The signature covers the package file
  // together with the text "version:0.2.0".
  server.put("/update.json", 200,
             nlohmann::json{{"version", "0.2.0"},
                            {"url", server.url("/zub-setup")},
                            {"signature", key.sign_file(package, "version:0.2.0")}}
                 .dump());
  const UpdateSettings settings{
      .updater = {{"endpoints", {server.url("/update.json")}}, {"pubkey", key.public_key()}},
      .version = "0.1.2"};

  double growth_mib = 0;
  for (auto _ : state) {
    reset_peak();
    // The baseline is read right after the reset, so the growth measures only the build, check and
    // download.
    const long before = status_kib("VmRSS");
    const auto updater = Updater::build(settings);
    if (!updater) {
      state.SkipWithError(updater.error().c_str());
      return;
    }
    const auto update = updater->check();
    // Both a failed check and a check that offers nothing end the run.
    if (!update || !*update) {
      state.SkipWithError("no update was offered");
      return;
    }
    const auto downloaded = updater->download(**update);
    if (!downloaded) {
      state.SkipWithError(downloaded.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(downloaded);
    // The difference is in KiB, so 409600 KiB of growth reads as 400 MiB.
    growth_mib = static_cast<double>(status_kib("VmHWM") - before) / 1024;
  }
  // With one iteration, the counter is that single download's growth.
  state.counters["rss_growth_MiB"] = growth_mib;
}

}  // namespace

// One iteration, because the figure is a memory peak, not a time to average.
BENCHMARK(package_download_peak_rss)->Iterations(1)->Unit(benchmark::kMillisecond);
