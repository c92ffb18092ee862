// Minisign signatures: the public key and signature files, and their verification.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "updates/version.hpp"

namespace zub::updates {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id;
  std::array<std::uint8_t, 32> key;
};

struct Signature {
  bool prehashed = false;  // "ED": the signature is over the BLAKE2b-512 hash of the file
  KeyId key_id;
  std::array<std::uint8_t, 64> signature;
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature;  // over signature and trusted comment
};

// The base64 of a minisign public-key file: an untrusted comment line, then the key line.
[[nodiscard]] std::expected<PublicKey, std::string> read_public_key(std::string_view base64_file);

// The base64 of a minisign signature file: untrusted comment, signature, trusted comment and
// global signature, one a line.
[[nodiscard]] std::expected<Signature, std::string> read_signature(std::string_view base64_file);

// The version named by the trusted comment's tab-separated field that begins with "version:".
[[nodiscard]] std::expected<Version, std::string> signed_version(std::string_view trusted_comment);

// Checks the key id, the signature over the package file, the global signature over the
// trusted comment, and that the trusted comment names exactly the announced version. The file
// is never read into memory: a prehashed signature's hash is taken piece by piece, and the
// legacy form, which signs the bytes themselves, verifies them through a read-only mapping.
[[nodiscard]] std::expected<void, std::string> verify_package(const PublicKey& key,
                                                std::string_view signature_base64,
                                                const std::filesystem::path& package,
                                                const Version& announced);

}  // namespace zub::updates
