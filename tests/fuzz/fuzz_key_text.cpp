#include "fuzz_input.hpp"
#include "keys/keys.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = zub::fuzz::text_of(data, size);
  zub::keys::fingerprint(text);
  zub::keys::decode_base64(text, zub::keys::Base64::Original);
  // Each key has exactly one key text: whatever decodes is the text its bytes encode to.
  if (const auto key = zub::keys::decode_key(text)) {
    zub::fuzz::check(zub::keys::encode_key(*key) == text, "a key has exactly one key text");
  }
  if (const auto bytes = zub::keys::decode_base64url(text)) {
    zub::fuzz::check(zub::keys::encode_base64url(*bytes) == text, "base64url is canonical");
  }
  return 0;
}
