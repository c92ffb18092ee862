// The fixture pages, as embed-assets compiled them, and helpers to read the originals.
#pragma once

#include <sodium.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/page_assets.hpp"

namespace zub::manifest {

AssetTable fixture_pages();

namespace testing {

inline std::vector<std::uint8_t> fixture_file(std::string_view key) {
  std::ifstream in(std::string(ZUB_FIXTURE_PAGES) + std::string(key), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

inline std::string text_of(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Computed independently of the generator: "'sha256-" + base64 of the digest + "'".
inline std::string expected_hash(const std::vector<std::uint8_t>& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, bytes.data(), bytes.size());
  char text[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(text, sizeof text, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(text) + "'";
}

}  // namespace testing
}  // namespace zub::manifest
