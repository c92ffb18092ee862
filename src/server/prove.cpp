/*
 * Runs one identity proof: POSTs a fresh challenge with the address as JSON and maps each way the
 * answer fails to a Why. The body must read as a proof, its key and base64url signature must
 * decode, the key must match expected_key when given, and the signature must verify over the
 * challenge and address. A server silent before its head is Silent, a different key AnotherZub,
 * and every other defect NotZub.
 */
#include "server/prove.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "addresses/addresses.hpp"
#include "identity/challenge.hpp"
#include "identity/ed25519.hpp"
#include "keys/keys.hpp"
#include "server/proof.hpp"

namespace zub::server {
namespace {

// {"challenge":"…","address":"…"}, compact, members in this order.
std::string proof_request(std::string_view challenge, std::string_view address) {
  const nlohmann::ordered_json body = {{"challenge", challenge}, {"address", address}};
  // Compact, with ensure_ascii off; invalid UTF-8 in either text is replaced rather than thrown
  // on.
  return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::expected<Proven, Why> prove(const ZubClient& client, std::string_view address,
                                 std::optional<std::string_view> expected_key) {
  // An address that may_hold_session refuses fails as Plain before any request.
  if (!addresses::may_hold_session(address)) return std::unexpected(Why::Plain);

  const std::string challenge = identity::new_challenge();
  const Request request{
      .method = Method::Post,
      .url = std::string(address) + "/identity/proof",
      .headers = {{"Content-Type", "application/json"}},
      .body = proof_request(challenge, address),
      .max_body = kMaxProofBody,
  };
  const auto answer = client.for_address(address).send(request);
  if (!answer) {
    return std::unexpected(answer.error().when == HttpFailure::When::BeforeHead ? Why::Silent
                                                                                : Why::NotZub);
  }
  if (answer->status < 200 || answer->status > 299) return std::unexpected(Why::NotZub);

  const auto proof = read_proof(answer->body);
  if (!proof) return std::unexpected(Why::NotZub);
  const auto key = keys::decode_key(proof->key);
  if (!key) return std::unexpected(Why::NotZub);
  const auto signature_bytes = keys::decode_base64url(proof->signature);
  identity::SignatureBytes signature;
  // signature has a fixed size, so a decoded signature that is shorter or longer fails.
  if (!signature_bytes || signature_bytes->size() != signature.size()) {
    return std::unexpected(Why::NotZub);
  }
  std::ranges::copy(*signature_bytes, signature.begin());

  // Another server's well-formed answer is told apart before its signature is looked at.
  if (expected_key) {
    const auto expected = keys::decode_key(*expected_key);
    if (!expected || *expected != *key) return std::unexpected(Why::AnotherZub);
  }
  if (!identity::verify_signature(*key, signature, identity::signed_message(challenge, address))) {
    return std::unexpected(Why::NotZub);
  }
  // The key comes back re-encoded from its decoded form, not as the server's text.
  return Proven{std::string(address), keys::encode_key(*key)};
}

}  // namespace zub::server
