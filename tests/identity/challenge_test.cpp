/*
 * Checks that new_challenge gives a different 43-character string each call, each decoding as key
 * text, and that signed_message joins a fixed tag, the challenge and the address, one per line.
 */
#include "identity/challenge.hpp"

#include <gtest/gtest.h>

#include "keys/keys.hpp"

namespace zub::identity {
namespace {

TEST(Challenge, IsFreshKeyTextEachTime) {
  const std::string first = new_challenge();
  const std::string second = new_challenge();
  EXPECT_EQ(first.size(), 43u);
  EXPECT_TRUE(keys::decode_key(first).has_value());
  EXPECT_TRUE(keys::decode_key(second).has_value());
  EXPECT_NE(first, second);
}

TEST(SignedMessage, IsTheTagChallengeAndAddressOnePerLine) {
  const std::string challenge(43, 'A');
  EXPECT_EQ(signed_message(challenge, "https://box.lan:8443"),
            "zub-identity-v1\n" + challenge + "\nhttps://box.lan:8443");
}

}  // namespace
}  // namespace zub::identity
