/*
 * Builds the body that answers an identity proof request. The request JSON is parsed and checked,
 * and a three-line message built from it is signed with the key pair. ProofTweaks can then change
 * the signed address, add a final line feed, alter the signature's S, change the body's shape and
 * key order, or pad it with spaces. The result is the JSON text, or nothing when the request is
 * not acceptable.
 */
#include "dev-zub/proof_answer.hpp"

#include <nlohmann/json.hpp>

#include "keys/keys.hpp"

namespace zub::dev_zub {
namespace {

// Adds L, the order of the base point, to the signature's S (its last 32 bytes).
void add_order(std::array<std::uint8_t, 64>& signature) {
  // The addition runs little-endian with a carry, and any carry out of the top byte is dropped.
  // For example, 0xf0 + 0xed gives 0x1dd, which stores 0xdd and carries 1 into the next byte.
  static constexpr std::array<std::uint8_t, 32> order = {
      0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
      0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
  unsigned carry = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const unsigned sum = signature[32 + i] + order[i] + carry;
    signature[32 + i] = static_cast<std::uint8_t>(sum);
    carry = sum >> 8;
  }
}

}  // namespace

std::optional<std::string> proof_answer(const KeyPair& keys, std::string_view request_body,
                                        const ProofTweaks& tweaks) {
  // Parsing without exceptions turns malformed JSON into a discarded value, which is not an object
  // and so is refused below.
  const auto request = nlohmann::json::parse(request_body, nullptr, false);
  if (!request.is_object()) return std::nullopt;
  const auto challenge = request.find("challenge");
  const auto address = request.find("address");
  if (challenge == request.end() || address == request.end() || !challenge->is_string() ||
      !address->is_string() || !keys::decode_key(challenge->get<std::string>())) {
    return std::nullopt;
  }

  // With challenge "c" and address "a", the message is "zub-identity-v1\nc\na". signed_address
  // replaces the address only in the signed text.
  std::string message = "zub-identity-v1\n" + challenge->get<std::string>() + "\n" +
                        tweaks.signed_address.value_or(address->get<std::string>());
  if (tweaks.final_line_feed) message += '\n';
  auto signature = keys.sign(message);
  // This runs after signing, so the signature covers the message but its S no longer equals the
  // signer's own value.
  if (tweaks.s_plus_l) add_order(signature);

  const std::string key = keys::encode_key(keys.public_key());
  const std::string signature_text = keys::encode_base64url(signature);
  using Form = ProofTweaks::Form;
  // An ordered_json keeps insertion order, so ReorderedWithExtra really emits "signature" before
  // "key".
  nlohmann::ordered_json body;
  switch (tweaks.form) {
    case Form::Object:
      body = {{"key", key}, {"signature", signature_text}};
      break;
    case Form::ReorderedWithExtra:
      body = {{"signature", signature_text}, {"key", key}, {"extra", 1}};
      break;
    case Form::Array:
      body = nlohmann::ordered_json::array({key, signature_text});
      break;
    case Form::ReversedArray:
      body = nlohmann::ordered_json::array({signature_text, key});
      break;
  }
  std::string text = body.dump();
  // Padding only grows the text: a 40-byte body with padded_to 64 gains 24 spaces, while a
  // padded_to below 40 leaves it unchanged.
  if (text.size() < tweaks.padded_to) text.resize(tweaks.padded_to, ' ');
  return text;
}

}  // namespace zub::dev_zub
