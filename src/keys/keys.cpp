#include "keys/keys.hpp"

#include <sodium.h>

#include <algorithm>

namespace zub::keys {
namespace {

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Letters, digits and the alphabet's two others; the original alphabet also pads with "=".
bool in_alphabet(char c, Base64 alphabet) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  if (alphabet == Base64::UrlNoPadding) return c == '-' || c == '_';
  return c == '+' || c == '/' || c == '=';
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text, Base64 alphabet) {
  // libsodium 1.0.18 reads every byte from 0x80 on as the alphabet's last character, so a text
  // with such a byte would decode as another text does; they are refused here first.
  if (!std::ranges::all_of(text, [&](char c) { return in_alphabet(c, alphabet); })) {
    return std::nullopt;
  }
  // Otherwise libsodium's decoder is strict (foreign characters, stray bits and, without
  // padding, padding are refused) as long as no characters are marked ignorable.
  const int variant = alphabet == Base64::UrlNoPadding ? sodium_base64_VARIANT_URLSAFE_NO_PADDING
                                                       : sodium_base64_VARIANT_ORIGINAL;
  std::vector<std::uint8_t> bytes(text.size() * 3 / 4 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, variant) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

std::optional<std::vector<std::uint8_t>> decode_base64url(std::string_view text) {
  return decode_base64(text, Base64::UrlNoPadding);
}

std::string encode_base64url(std::span<const std::uint8_t> bytes) {
  constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::string text(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), variant);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

std::optional<KeyBytes> decode_key(std::string_view text) {
  auto bytes = decode_base64url(text);
  if (!bytes || bytes->size() != KeyBytes{}.size()) return std::nullopt;
  KeyBytes key;
  std::ranges::copy(*bytes, key.begin());
  return key;
}

std::string encode_key(const KeyBytes& key) {
  return encode_base64url(key);
}

std::optional<std::string> fingerprint(std::string_view key_text) {
  static constexpr std::string_view alphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  const auto key = decode_key(key_text);
  if (!key || !sodium_ready()) return std::nullopt;
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest;
  crypto_hash_sha256(digest.data(), key->data(), key->size());
  std::string text;
  text.reserve(19);
  for (std::size_t i = 0; i < 16; ++i) {
    if (i > 0 && i % 4 == 0) text += '-';
    text += alphabet[digest[i] & 31];
  }
  return text;
}

}  // namespace zub::keys
