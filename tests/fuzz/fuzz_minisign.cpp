#include "fuzz_input.hpp"
#include "updates/minisign.hpp"

// The input is the base64 text of a key or signature file, as the settings and the update
// manifest carry them.
// Only a crash or a failed check counts here: the readers' answers are dropped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = zub::fuzz::text_of(data, size);
  (void)zub::updates::read_public_key(text);
  if (const auto signature = zub::updates::read_signature(text)) {
    (void)zub::updates::signed_version(signature->trusted_comment);
  }
  (void)zub::updates::signed_version(text);
  return 0;
}
