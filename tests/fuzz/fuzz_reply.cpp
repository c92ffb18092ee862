#include "fuzz_input.hpp"
#include "server/reply.hpp"

// Only a crash or a failed check counts here: the readers' answers are dropped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = zub::fuzz::text_of(data, size);
  (void)zub::server::read_reply<zub::server::ZubIdentity>(text);
  (void)zub::server::read_reply<zub::server::ZubStatus>(text);
  return 0;
}
