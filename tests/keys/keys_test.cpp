/*
 * Tests key text, a 32-byte key written as 43 unpadded base64url characters, for which decode_key
 * accepts only the one canonical spelling. Also tests fingerprint, which gives four dash-separated
 * groups of four characters drawn from a 32-character alphabet lacking I, L, O and U. The checks
 * cover round trips, the last character's four bits, and refusal of the standard alphabet,
 * padding, white space, wrong lengths, NUL bytes and non-ASCII bytes. decode_base64 in the
 * original alphabet refuses non-ASCII bytes too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys/keys.hpp"

namespace zub::keys {
namespace {

const std::string kZeroKey(43, 'A');

TEST(KeyText, ZeroKeyRoundTripsAndHasTheKnownFingerprint) {
  const auto key = decode_key(kZeroKey);
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, KeyBytes{});
  EXPECT_EQ(encode_key(*key), kZeroKey);
  EXPECT_EQ(fingerprint(kZeroKey), "68TD-R2XQ-CF1B-EZE0");
}

// 43 characters hold 258 bits, so the last one carries four key bits and two bits that must be
// zero. 'E' is 4 (000100), giving a final byte of 1. 'B' is 1 (000001), which sets a trailing bit
// and is refused.
TEST(KeyText, LastCharacterCarriesFourBitsOnly) {
  const auto one = decode_key(std::string(42, 'A') + "E");
  ASSERT_TRUE(one);
  KeyBytes expected{};
  expected[31] = 1;
  EXPECT_EQ(*one, expected);
  EXPECT_FALSE(decode_key(std::string(42, 'A') + "B"));
}

TEST(KeyText, EveryKeyHasOneTextAndItRoundTrips) {
  KeyBytes key;
  for (int seed = 0; seed < 64; ++seed) {
    for (std::size_t i = 0; i < key.size(); ++i)
      key[i] = static_cast<std::uint8_t>(seed * 37 + i * 101);
    const auto text = encode_key(key);
    ASSERT_EQ(text.size(), 43u);
    // The last character's low two bits are zero, so only the sixteen characters with values 0, 4,
    // …, 60 can end key text.
    EXPECT_NE(std::string("AEIMQUYcgkosw048").find(text.back()), std::string::npos) << text;
    EXPECT_EQ(decode_key(text), key);
  }
}

TEST(KeyText, RefusesEverythingButTheStrictForm) {
  KeyBytes key;
  // Bytes start at 0xfb and wrap past 0xff, so the text holds both '-' and '_', as the assertion
  // below confirms.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0xfb + i);
  const std::string valid = encode_key(key);  // holds both '-' and '_'
  ASSERT_NE(valid.find_first_of("-_"), std::string::npos);
  std::string standard = valid;
  // The same text in the standard alphabet, with '+' and '/' in place of '-' and '_', which must
  // be refused.
  for (auto& c : standard) c = c == '-' ? '+' : c == '_' ? '/' : c;

  // Each entry breaks one rule: the alphabet, padding, white space at either end or inside, length
  // 42 or 44, the empty text, a padded final character, or a NUL byte.
  const std::string refused[] = {
      standard,
      valid + "=",
      " " + valid,
      valid + " ",
      valid + "\n",
      valid.substr(0, 20) + " " + valid.substr(21),
      valid.substr(0, 42),
      valid + "A",
      std::string(44, 'A'),
      "",
      std::string(42, 'A') + "=",
      std::string("AAAA\0AAA", 8) + std::string(35, 'A'),
  };
  for (const auto& text : refused) {
    EXPECT_FALSE(decode_key(text)) << '"' << text << '"';
    EXPECT_FALSE(fingerprint(text)) << '"' << text << '"';
  }
}

TEST(KeyText, BytesBeyondAsciiAreRefusedNotReadAsAnotherCharacter) {
  KeyBytes key;
  key.fill(0xff);
  const std::string valid = encode_key(key);  // "_" throughout but the last character
  ASSERT_TRUE(valid.starts_with("__"));
  std::vector<std::string> refused = {
      "\u00e9" + valid.substr(2),  // the two bytes of "é" in place of "__"
      valid.substr(0, 20) + "\xff" + valid.substr(21),
      valid.substr(0, 42) + "\x80",
  };
  // The bytes 0x80, 0x9f, 0xbe, 0xdd and 0xfc each replace the first character. Each must be
  // refused rather than read as some ASCII character.
  for (int byte = 0x80; byte <= 0xff; byte += 0x1f) {
    refused.push_back(std::string(1, static_cast<char>(byte)) + valid.substr(1));
  }
  for (const auto& text : refused) {
    EXPECT_FALSE(decode_key(text)) << text;
    EXPECT_FALSE(fingerprint(text)) << text;
    EXPECT_FALSE(decode_base64url(text)) << text;
  }
  // The original alphabet, which signatures use, alike.
  EXPECT_TRUE(decode_base64("//8=", Base64::Original));
  EXPECT_FALSE(decode_base64("\u00e9/8=", Base64::Original));
  EXPECT_FALSE(
      decode_base64("/\xff"
                    "8=",
                    Base64::Original));
}

TEST(Fingerprint, HasFourGroupsOfTheAlphabet) {
  // The 32 characters the fingerprint may use.
  const std::string alphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  KeyBytes key;
  for (int seed = 0; seed < 32; ++seed) {
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(seed + i * 7);
    const auto print = fingerprint(encode_key(key));
    ASSERT_TRUE(print);
    ASSERT_EQ(print->size(), 19u);
    for (std::size_t i = 0; i < print->size(); ++i) {
      // 19 characters in all: four groups of four, with dashes at indexes 4, 9 and 14.
      if (i == 4 || i == 9 || i == 14) {
        EXPECT_EQ((*print)[i], '-');
      } else {
        EXPECT_NE(alphabet.find((*print)[i]), std::string::npos) << *print;
      }
    }
  }
}

}  // namespace
}  // namespace zub::keys
