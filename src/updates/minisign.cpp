#include "updates/minisign.hpp"

#include "keys/keys.hpp"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace zub::updates {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  return keys::decode_base64(text, keys::Base64::Original);
}

// The lines of a decoded file; a file may end in a line break, and lines in "\r\n".
std::optional<std::vector<std::string>> file_lines(std::string_view base64_file) {
  const auto bytes = decode_base64(base64_file);
  if (!bytes) return std::nullopt;
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (text.ends_with('\n')) text.remove_suffix(1);
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

template <std::size_t N>
std::array<std::uint8_t, N> take(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::array<std::uint8_t, N> part;
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), N, part.begin());
  return part;
}

}  // namespace

std::expected<PublicKey, std::string> read_public_key(std::string_view base64_file) {
  const auto lines = file_lines(base64_file);
  if (!lines || lines->size() != 2 || !(*lines)[0].starts_with(kUntrusted)) {
    return std::unexpected("the update public key is not a minisign public-key file");
  }
  const auto key = decode_base64((*lines)[1]);
  if (!key || key->size() != 2 + 8 + 32 || (*key)[0] != 'E' || (*key)[1] != 'd') {
    return std::unexpected("the update public key is not a minisign Ed25519 key");
  }
  return PublicKey{take<8>(*key, 2), take<32>(*key, 10)};
}

std::expected<Signature, std::string> read_signature(std::string_view base64_file) {
  const auto lines = file_lines(base64_file);
  if (!lines || lines->size() != 4 || !(*lines)[0].starts_with(kUntrusted) ||
      !(*lines)[2].starts_with(kTrusted)) {
    return std::unexpected("the package signature is not a minisign signature file");
  }
  const auto signature = decode_base64((*lines)[1]);
  const auto global = decode_base64((*lines)[3]);
  if (!signature || signature->size() != 2 + 8 + 64 || !global || global->size() != 64 ||
      (*signature)[0] != 'E' || ((*signature)[1] != 'd' && (*signature)[1] != 'D')) {
    return std::unexpected("the package signature is not a minisign Ed25519 signature");
  }
  return Signature{.prehashed = (*signature)[1] == 'D',
                   .key_id = take<8>(*signature, 2),
                   .signature = take<64>(*signature, 10),
                   .trusted_comment = (*lines)[2].substr(kTrusted.size()),
                   .global_signature = take<64>(*global, 0)};
}

std::expected<Version, std::string> signed_version(std::string_view trusted_comment) {
  constexpr std::string_view kField = "version:";
  for (std::size_t start = 0;;) {
    const std::size_t end = trusted_comment.find('\t', start);
    const std::string_view field = trusted_comment.substr(start, end - start);
    if (field.starts_with(kField)) {
      const std::string_view text = field.substr(kField.size());
      if (auto version = read_version(text)) return std::move(*version);
      return std::unexpected("the package signature names the version \"" + std::string(text) +
                             "\", which is not a semantic version");
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return std::unexpected("the package signature names no version");
}

std::expected<void, std::string> verify_package(const PublicKey& key,
                                                std::string_view signature_base64,
                                                std::span<const std::uint8_t> package,
                                                const Version& announced) {
  if (sodium_init() < 0) return std::unexpected("libsodium could not be initialised");
  const auto signature = read_signature(signature_base64);
  if (!signature) return std::unexpected(signature.error());
  if (signature->key_id != key.key_id) {
    return std::unexpected("the package was signed with another key");
  }

  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash;
  std::span<const std::uint8_t> message = package;
  if (signature->prehashed) {
    crypto_generichash(hash.data(), hash.size(), package.data(), package.size(), nullptr, 0);
    message = hash;
  }
  if (crypto_sign_verify_detached(signature->signature.data(), message.data(), message.size(),
                                  key.key.data()) != 0) {
    return std::unexpected("the package signature does not verify");
  }

  std::vector<std::uint8_t> comment_message(signature->signature.begin(),
                                            signature->signature.end());
  comment_message.insert(comment_message.end(), signature->trusted_comment.begin(),
                         signature->trusted_comment.end());
  if (crypto_sign_verify_detached(signature->global_signature.data(), comment_message.data(),
                                  comment_message.size(), key.key.data()) != 0) {
    return std::unexpected("the package signature's trusted comment does not verify");
  }

  const auto version = signed_version(signature->trusted_comment);
  if (!version) return std::unexpected(version.error());
  if (*version != announced) {
    return std::unexpected("the package signature names version " + version->text() +
                           ", not the announced " + announced.text());
  }
  return {};
}

}  // namespace zub::updates
