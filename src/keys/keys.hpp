// Key text (a 32-byte Ed25519 public key in strict base64url without padding) and the
// fingerprint people compare by eye.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zub::keys {

using KeyBytes = std::array<std::uint8_t, 32>;

// Strict base64url without padding: any other character, padding, a lone last character or
// non-zero spare bits make the text invalid.
enum class Base64 { UrlNoPadding, Original };
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text,
                                                                     Base64 alphabet);
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decode_base64url(std::string_view text);
std::string encode_base64url(std::span<const std::uint8_t> bytes);

[[nodiscard]] std::optional<KeyBytes> decode_key(std::string_view text);
std::string encode_key(const KeyBytes& key);
// Four groups of four characters of "0123456789ABCDEFGHJKMNPQRSTVWXYZ", from the key's SHA-256.
[[nodiscard]] std::optional<std::string> fingerprint(std::string_view key_text);

}  // namespace zub::keys
