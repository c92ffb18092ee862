/*
 * Reads any input as an update manifest and, when one reads, asks it for this platform's package;
 * only a crash fails.
 */
#include "fuzz_input.hpp"
#include "updates/update_manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (const auto manifest = zub::updates::read_update_manifest(zub::fuzz::text_of(data, size))) {
    manifest->package_for(zub::updates::kPlatform);
  }
  return 0;
}
