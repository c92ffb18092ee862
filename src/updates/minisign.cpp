/*
 * Parses minisign public-key and signature files, each given as the base64 of the whole file, and
 * checks a downloaded package against them with libsodium. file_lines decodes and splits the file.
 * read_public_key and read_signature check line counts, the algorithm tag and byte lengths, then
 * slice fixed offsets with take. verify_package checks in order: the key id, the Ed25519 signature
 * over the file, the global signature over signature and trusted comment, and last the signed
 * version against the announced one. When the signature is prehashed, the file is hashed with
 * streamed BLAKE2b-512. Otherwise it is read through a read-only mapping. Each failure comes back
 * as a message.
 */
#include "updates/minisign.hpp"

#include "keys/keys.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "runtime/unique_fd.hpp"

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
  // Only one trailing line break is dropped: "a\nb\n" gives two lines, "a\nb\n\n" three, the last
  // one empty.
  if (text.ends_with('\n')) text.remove_suffix(1);
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    // When end is npos the count passed to substr covers the rest of the text, which becomes the
    // last line.
    std::string_view line = text.substr(start, end - start);
    // One '\r' is stripped per line, so files with "\r\n" breaks split the same as those with
    // "\n".
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

// Precondition: offset plus N is within bytes; every caller checks the decoded size first.
template <std::size_t N>
std::array<std::uint8_t, N> take(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::array<std::uint8_t, N> part;
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), N, part.begin());
  return part;
}

std::string cannot_read_package() {
  return "cannot read the downloaded package: " + std::generic_category().message(errno);
}

using Hash = std::array<std::uint8_t, crypto_generichash_BYTES_MAX>;

// The BLAKE2b-512 of the file, read piece by piece.
std::expected<Hash, std::string> hash_of(int file) {
  crypto_generichash_state state;
  // No key and a 64-byte output (crypto_generichash_BYTES_MAX) give the unkeyed BLAKE2b-512 that
  // prehashed minisign signatures cover.
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::array<std::uint8_t, 64 * 1024> piece;
  for (;;) {
    const ssize_t got = ::read(file, piece.data(), piece.size());
    // A read interrupted by a signal is repeated rather than reported.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(cannot_read_package());
    if (got == 0) break;
    crypto_generichash_update(&state, piece.data(), static_cast<std::size_t>(got));
  }
  Hash hash;
  crypto_generichash_final(&state, hash.data(), hash.size());
  return hash;
}

// A file's bytes, mapped read-only for as long as this lives.
class Mapping {
 public:
  static std::expected<Mapping, std::string> of(int file) {
    struct stat info {};
    if (::fstat(file, &info) != 0) return std::unexpected(cannot_read_package());
    const auto size = static_cast<std::size_t>(info.st_size);
    // mmap refuses a zero length, so an empty file gets an empty span with nothing to unmap.
    if (size == 0) return Mapping(nullptr, 0);
    void* start = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
    if (start == MAP_FAILED) return std::unexpected(cannot_read_package());
    return Mapping(start, size);
  }
  Mapping(Mapping&& other) noexcept
      : start_(std::exchange(other.start_, nullptr)), size_(other.size_) {}
  Mapping& operator=(Mapping&&) = delete;
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping() {
    if (start_) ::munmap(start_, size_);
  }
  std::span<const std::uint8_t> bytes() const {
    return {static_cast<const std::uint8_t*>(start_), size_};
  }

 private:
  Mapping(void* start, std::size_t size) : start_(start), size_(size) {}
  void* start_;
  std::size_t size_;
};

bool signs(const Signature& signature, std::span<const std::uint8_t> message,
           const PublicKey& key) {
  // libsodium returns 0 only when the signature verifies over exactly these bytes with this key.
  return crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(),
                                     key.key.data()) == 0;
}

// Whether the signature holds over the file: over its hash when prehashed, else its bytes.
std::expected<bool, std::string> signs_file(const Signature& signature,
                                            const std::filesystem::path& package,
                                            const PublicKey& key) {
  const runtime::UniqueFd file(::open(package.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(cannot_read_package());
  if (signature.prehashed) {
    const auto hash = hash_of(file.get());
    if (!hash) return std::unexpected(hash.error());
    // Prehashed signatures are verified over the 64 hash bytes, not over the file.
    return signs(signature, *hash, key);
  }
  const auto mapping = Mapping::of(file.get());
  if (!mapping) return std::unexpected(mapping.error());
  return signs(signature, mapping->bytes(), key);
}

}  // namespace

std::expected<PublicKey, std::string> read_public_key(std::string_view base64_file) {
  const auto lines = file_lines(base64_file);
  // Exactly two lines are accepted, the first starting with "untrusted comment:".
  if (!lines || lines->size() != 2 || !(*lines)[0].starts_with(kUntrusted)) {
    return std::unexpected("the update public key is not a minisign public-key file");
  }
  const auto key = decode_base64((*lines)[1]);
  // The key line must decode to 42 bytes: the tag "Ed", the 8-byte key id at offset 2, and the
  // 32-byte Ed25519 key at offset 10.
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
  // The signature line must decode to 74 bytes: tag "Ed" (bytes signed) or "ED" (hash signed), key
  // id at offset 2, and the 64-byte signature at offset 10. The global signature is 64 bytes
  // alone.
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
  // Fields are split at tabs, and the first one starting with "version:" decides. For example,
  // "timestamp:1\tversion:1.2.3" reads "1.2.3", and an invalid first version field fails even when
  // a later one is valid.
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
                                                const std::filesystem::path& package,
                                                const Version& announced) {
  // libsodium must be initialised before any of its calls; repeating sodium_init after success is
  // harmless.
  if (sodium_init() < 0) return std::unexpected("libsodium could not be initialised");
  const auto signature = read_signature(signature_base64);
  if (!signature) return std::unexpected(signature.error());
  // A key id mismatch fails before the package is opened.
  if (signature->key_id != key.key_id) {
    return std::unexpected("the package was signed with another key");
  }

  const auto holds = signs_file(*signature, package, key);
  if (!holds) return std::unexpected(holds.error());
  if (!*holds) return std::unexpected("the package signature does not verify");

  // The global signature's message is the 64 signature bytes followed by the trusted comment's
  // bytes.
  std::vector<std::uint8_t> comment_message(signature->signature.begin(),
                                            signature->signature.end());
  comment_message.insert(comment_message.end(), signature->trusted_comment.begin(),
                         signature->trusted_comment.end());
  if (crypto_sign_verify_detached(signature->global_signature.data(), comment_message.data(),
                                  comment_message.size(), key.key.data()) != 0) {
    return std::unexpected("the package signature's trusted comment does not verify");
  }

  // The version is read only after the trusted comment verified, so it comes from signed text.
  const auto version = signed_version(signature->trusted_comment);
  if (!version) return std::unexpected(version.error());
  if (*version != announced) {
    return std::unexpected("the package signature names version " + version->text() +
                           ", not the announced " + announced.text());
  }
  return {};
}

}  // namespace zub::updates
