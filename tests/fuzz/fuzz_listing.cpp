#include "fuzz_input.hpp"
#include "hub/listed.hpp"

// Only a crash or a failed check counts here: the readers' answers are dropped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)zub::hub::read_listed(zub::fuzz::text_of(data, size));
  return 0;
}
