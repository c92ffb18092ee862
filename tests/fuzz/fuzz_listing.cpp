/*
 * Runs read_listed on any input; only a crash or exception fails.
 */
#include "fuzz_input.hpp"
#include "hub/listed.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zub::hub::read_listed(zub::fuzz::text_of(data, size));
  return 0;
}
