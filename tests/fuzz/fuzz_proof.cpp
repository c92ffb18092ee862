#include "fuzz_input.hpp"
#include "zub/proof.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zub::zub::read_proof(zub::fuzz::text_of(data, size));
  return 0;
}
