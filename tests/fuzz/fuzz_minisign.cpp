#include "fuzz_input.hpp"
#include "updates/minisign.hpp"

// The input is the base64 text of a key or signature file, as the settings and the update
// manifest carry them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = zub::fuzz::text_of(data, size);
  zub::updates::read_public_key(text);
  if (const auto signature = zub::updates::read_signature(text)) {
    zub::updates::signed_version(signature->trusted_comment);
  }
  zub::updates::signed_version(text);
  return 0;
}
