#include "fuzz_input.hpp"
#include "pairing/saved_zub.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto pairing = zub::pairing::read_pairing(zub::fuzz::text_of(data, size));
  if (pairing) {
    // What was read is written back (when its texts are UTF-8) and reads as the same.
    if (const auto text = zub::pairing::pairing_text(*pairing)) {
      zub::fuzz::check(zub::pairing::read_pairing(*text) == pairing, "a saved pairing reads back");
    }
  }
  return 0;
}
