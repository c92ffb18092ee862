/*
 * Makes random challenges with libsodium and builds the exact text a server signs.
 */
#include "identity/challenge.hpp"

#include <sodium.h>

#include <stdexcept>

#include "keys/keys.hpp"

namespace zub::identity {

std::string new_challenge() {
  // sodium_init runs once, and its result is kept, so after a failure every later call throws
  // without trying again.
  static const bool sodium_ready = sodium_init() >= 0;
  if (!sodium_ready) throw std::runtime_error("the system gave no random bytes");
  keys::KeyBytes bytes;
  randombytes_buf(bytes.data(), bytes.size());
  return keys::encode_key(bytes);
}

std::string signed_message(std::string_view challenge, std::string_view address) {
  // Example: challenge "c" and address "a" give "zub-identity-v1\nc\na".
  std::string message = "zub-identity-v1\n";
  message += challenge;
  message += '\n';
  message += address;
  return message;
}

}  // namespace zub::identity
