#include "fuzz_input.hpp"
#include "zub/reply.hpp"

// Only a crash or a failed check counts here: the readers' answers are dropped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = zub::fuzz::text_of(data, size);
  (void)zub::zub::read_reply<zub::zub::ZubIdentity>(text);
  (void)zub::zub::read_reply<zub::zub::ZubStatus>(text);
  return 0;
}
