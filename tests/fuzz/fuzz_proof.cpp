#include "fuzz_input.hpp"
#include "server/proof.hpp"

// Only a crash or a failed check counts here: the readers' answers are dropped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)zub::server::read_proof(zub::fuzz::text_of(data, size));
  return 0;
}
