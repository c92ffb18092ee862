/*
 * Feeds any text to the address parser, kind_of and may_hold_session, and checks that a parsed
 * address, parsed again, gives itself back.
 */
#include "addresses/addresses.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = zub::fuzz::text_of(data, size);
  const auto address = zub::addresses::parse_address(text);
  zub::addresses::kind_of(text);
  zub::addresses::may_hold_session(text);
  if (address) {
    zub::fuzz::check(zub::addresses::parse_address(*address) == address,
                     "an address in normal form reads as itself");
  }
  return 0;
}
