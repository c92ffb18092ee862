/*
 * Holds a dev Zub's Ed25519 key with libsodium. KeyPair keeps only the 64-byte secret key, in heap
 * memory that WipeSecret zeroes before freeing, and derives the public key and detached signatures
 * from it. fresh() builds a pair from a random seed. kept_in() reads a seed from a file, or, if
 * the file cannot be opened, makes a seed and writes it there for the owner only. Both start
 * libsodium first and zero the seed and its text once the pair is built.
 */
#include "dev-zub/key_pair.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "keys/keys.hpp"

namespace zub::dev_zub {
namespace {

void require_sodium() {
  // sodium_init runs once per process; the static keeps its result, so every later call throws
  // again if it failed.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium could not start");
}

struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

struct KeyPair::Secret {
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> bytes{};
};

void KeyPair::WipeSecret::operator()(Secret* secret) const {
  sodium_memzero(secret->bytes.data(), secret->bytes.size());
  delete secret;
}

KeyPair::KeyPair(const std::array<std::uint8_t, 32>& seed) : secret_(new Secret) {
  // The public key is computed only because the libsodium call needs somewhere to put it;
  // public_key() derives it again from the secret.
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key;
  crypto_sign_seed_keypair(public_key.data(), secret_->bytes.data(), seed.data());
}

KeyPair KeyPair::fresh() {
  require_sodium();
  std::array<std::uint8_t, 32> seed;
  randombytes_buf(seed.data(), seed.size());
  KeyPair pair(seed);
  sodium_memzero(seed.data(), seed.size());
  return pair;
}

std::expected<KeyPair, std::string> KeyPair::kept_in(const std::filesystem::path& file) {
  require_sodium();
  // The file holds the 32-byte seed as key text and a line feed.
  if (std::ifstream in(file); in) {
    std::stringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    if (content.ends_with('\n')) content.pop_back();
    auto seed = keys::decode_key(content);
    sodium_memzero(content.data(), content.size());
    if (!seed) return std::unexpected(file.string() + " does not hold a dev Zub key");
    KeyPair pair(*seed);
    sodium_memzero(seed->data(), seed->size());
    return pair;
  }

  std::array<std::uint8_t, 32> seed;
  randombytes_buf(seed.data(), seed.size());
  std::string content = keys::encode_key(seed) + "\n";
  KeyPair pair(seed);
  sodium_memzero(seed.data(), seed.size());
  // O_EXCL makes the open fail, rather than overwrite, if the file has appeared in the meantime,
  // and mode 0600 leaves it readable and writable by its owner only.
  FileDescriptor out{::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
  // A short write counts as a failure.
  const bool written = out.fd >= 0 && ::write(out.fd, content.data(), content.size()) ==
                                          static_cast<ssize_t>(content.size());
  sodium_memzero(content.data(), content.size());
  if (!written) {
    // The file is unlinked only when this call created it, so a file that was already there is
    // never removed.
    if (out.fd >= 0) ::unlink(file.c_str());
    return std::unexpected("could not write the key to " + file.string());
  }
  return pair;
}

std::array<std::uint8_t, 32> KeyPair::public_key() const {
  std::array<std::uint8_t, 32> key;
  // A libsodium Ed25519 secret key carries the public key in its second half, which this call
  // reads out.
  crypto_sign_ed25519_sk_to_pk(key.data(), secret_->bytes.data());
  return key;
}

std::array<std::uint8_t, 64> KeyPair::sign(std::string_view message) const {
  std::array<std::uint8_t, 64> signature;
  crypto_sign_detached(signature.data(), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       secret_->bytes.data());
  return signature;
}

}  // namespace zub::dev_zub
