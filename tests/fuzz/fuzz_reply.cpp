#include "fuzz_input.hpp"
#include "zub/reply.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = zub::fuzz::text_of(data, size);
  zub::zub::read_reply<zub::zub::ZubIdentity>(text);
  zub::zub::read_reply<zub::zub::ZubStatus>(text);
  return 0;
}
