#include "fuzz_input.hpp"
#include "updates/update_manifest.hpp"

// Only a crash or a failed check counts here: the readers' answers are dropped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (const auto manifest = zub::updates::read_update_manifest(zub::fuzz::text_of(data, size))) {
    (void)manifest->package_for(zub::updates::kPlatform);
  }
  return 0;
}
