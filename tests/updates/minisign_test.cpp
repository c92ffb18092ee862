/*
 * Tests the update code's reading and checking of minisign keys and signatures. Keys come from
 * SigningKey, which runs the minisign tool, and every signature or key reaches the code under test
 * as base64 of the whole file text. The fixture's verify helper joins read_public_key,
 * read_version and verify_package so that each case only varies the signature, the package or the
 * announced version. The tests cover hashed and legacy signatures, each refusal message, a trusted
 * comment swapped after signing, keys that are not keys, bytes beyond ASCII, and how
 * signed_version picks its field from a trusted comment.
 */
#include <gtest/gtest.h>

#include <memory>

#include "support.hpp"
#include "updates/minisign.hpp"

namespace zub::updates {
namespace {

using testing::Bytes;
using testing::SigningKey;

// Two keys are shared by every test in the suite, because each one costs a run of minisign;
// other_key_ plays a key the updater does not trust.
class Minisign : public ::testing::Test {
 protected:
  // Made once, before the first test of the suite.
  static void SetUpTestSuite() {
    key_ = std::make_unique<SigningKey>();
    other_key_ = std::make_unique<SigningKey>();
  }
  // Released after the last test, so the static pointers hold nothing between suites.
  static void TearDownTestSuite() {
    key_.reset();
    other_key_.reset();
  }

  // Checks against key_'s public key only; the read results are dereferenced unchecked, so the
  // announced version must parse, as the defaults do.
  static std::expected<void, std::string> verify(const std::string& signature,
                                                 const Bytes& package = kPackage,
                                                 std::string_view announced = "0.2.0") {
    return verify_package(*read_public_key(key_->public_key()), signature, package,
                          *read_version(announced));
  }

  // A small shell script that every test signs, so a tampered copy differs from it by a single
  // byte.
  static inline const Bytes kPackage = testing::bytes_of("#!/bin/sh\necho installing\n");
  static inline std::unique_ptr<SigningKey> key_;
  static inline std::unique_ptr<SigningKey> other_key_;
};

// The trusted comment may carry other tab-separated fields, and a leading "v" is dropped on either
// side: "version:0.2.0+7" matches the announced "v0.2.0+7", while build metadata itself must
// match.
TEST_F(Minisign, AcceptsHashedAndLegacySignaturesThatNameTheVersion) {
  const std::string comment = "timestamp:1700000000\tfile:zub.zip\tversion:0.2.0";
  const std::string hashed = key_->sign(kPackage, comment);
  const std::string legacy = key_->sign(kPackage, comment, /*legacy=*/true);
  // Signing without -l gives a prehashed signature; with -l it gives a legacy one, and both must
  // verify.
  EXPECT_TRUE(read_signature(hashed)->prehashed);
  EXPECT_FALSE(read_signature(legacy)->prehashed);
  EXPECT_TRUE(verify(hashed));
  EXPECT_TRUE(verify(legacy));
  EXPECT_TRUE(verify(key_->sign(kPackage, "version:v0.2.0")));
  EXPECT_TRUE(verify(key_->sign(kPackage, "version:0.2.0+7"), kPackage, "v0.2.0+7"));
}

// Each case is verified while the table is built; the loop then checks that each one was refused
// with exactly its message.
TEST_F(Minisign, RefusesEverySignatureThatDoesNotHold) {
  Bytes tampered = kPackage;
  // Flipping the lowest bit of the last byte changes the package by one bit.
  tampered.back() ^= 1;
  const std::string good = key_->sign_version(kPackage, "0.2.0");
  const struct {
    const char* what;
    std::expected<void, std::string> result;
    const char* error;
  } cases[] = {
      {"another key", verify(other_key_->sign_version(kPackage, "0.2.0")),
       "the package was signed with another key"},
      {"a tampered package", verify(good, tampered), "the package signature does not verify"},
      {"a tampered legacy package",
       verify(key_->sign(kPackage, "version:0.2.0", /*legacy=*/true), tampered),
       "the package signature does not verify"},
      {"no version", verify(key_->sign(kPackage, "timestamp:1700000000\tfile:zub.zip")),
       "the package signature names no version"},
      {"a field that only holds the word",
       verify(key_->sign(kPackage, "file:version:0.2.0\tversions:0.2.0")),
       "the package signature names no version"},
      {"another version", verify(key_->sign_version(kPackage, "0.3.0")),
       "the package signature names version 0.3.0, not the announced 0.2.0"},
      {"other build metadata", verify(key_->sign_version(kPackage, "0.2.0+1")),
       "the package signature names version 0.2.0+1, not the announced 0.2.0"},
      {"a pre-release", verify(key_->sign_version(kPackage, "0.2.0-rc.1")),
       "the package signature names version 0.2.0-rc.1, not the announced 0.2.0"},
      {"no semantic version", verify(key_->sign_version(kPackage, "latest")),
       "the package signature names the version \"latest\", which is not a semantic version"},
      {"not base64", verify("not base64!"),
       "the package signature is not a minisign signature file"},
      {"a key file as signature", verify(key_->public_key()),
       "the package signature is not a minisign signature file"},
  };
  // The ASSERT stops at the first case that was accepted, and reports it by its what.
  for (const auto& c : cases) {
    ASSERT_FALSE(c.result) << c.what;
    EXPECT_EQ(c.result.error(), c.error) << c.what;
  }
}

// The trusted comment is covered by the global signature: changing the version it names, even
// with the package's own signature intact, is refused.
TEST_F(Minisign, RefusesAnAlteredTrustedComment) {
  // Signed for 0.1.0, then rebuilt below with a trusted comment that claims 0.2.0.
  const auto signature = read_signature(key_->sign_version(kPackage, "0.1.0"));
  ASSERT_TRUE(signature) << signature.error();
  // The signature line is rebuilt from its parts: the two-byte algorithm tag, 'E' then 'D' for
  // prehashed or 'd' for legacy, then the key id and the package signature, with the original
  // global signature on the last line.
  Bytes raw = {'E', static_cast<std::uint8_t>(signature->prehashed ? 'D' : 'd')};
  raw.insert(raw.end(), signature->key_id.begin(), signature->key_id.end());
  raw.insert(raw.end(), signature->signature.begin(), signature->signature.end());
  const std::string altered = "untrusted comment: signature\n" + testing::base64(raw) +
                              "\ntrusted comment: version:0.2.0\n" +
                              testing::base64(Bytes(signature->global_signature.begin(),
                                                    signature->global_signature.end())) +
                              "\n";
  // The package signature still holds for kPackage, so only the global signature over the
  // signature and its trusted comment can catch the swapped version.
  const auto result = verify(testing::base64(testing::bytes_of(altered)));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "the package signature's trusted comment does not verify");
}

// A real key is read first, so the refusals below come from each candidate: an empty text, a short
// base64 text, a signature file, and a key-shaped file whose key line is far too short to hold a
// key.
TEST_F(Minisign, RefusesAPublicKeyThatIsNotOne) {
  ASSERT_TRUE(read_public_key(key_->public_key()));
  const std::string signature = key_->sign_version(kPackage, "0.2.0");
  for (const std::string& key :
       {std::string(), std::string("bm90IGEga2V5"), signature,
        testing::base64(testing::bytes_of("untrusted comment: x\nRWQ=\n"))}) {
    const auto result = read_public_key(key);
    ASSERT_FALSE(result) << key;
    // Only the common start of the message is checked, because its end differs from case to case.
    EXPECT_TRUE(result.error().starts_with("the update public key is not a minisign")) << key;
  }
}

// libsodium reads the two bytes of "é" as "//", so each text below would read as the one it
// was made from if bytes beyond ASCII were not refused first.
TEST(MinisignText, BytesBeyondAsciiAreRefusedInTheFileAndInItsLines) {
  // Puts the two UTF-8 bytes of "é" in place of the first "//" in the text; the EXPECT_NE fails
  // the test when there is none.
  const auto in_place_of_slashes = [](std::string text) {
    const auto at = text.find("//");
    EXPECT_NE(at, std::string::npos) << text;
    return text.replace(at, 2, "\u00e9");
  };
  // A public key line of 2 + 8 + 32 = 42 bytes: the "Ed" tag, key id and key, with the 0xff fill
  // making runs of '/' in its base64.
  Bytes key_line{'E', 'd'};
  key_line.resize(2 + 8 + 32, 0xff);
  const std::string key_file =
      "untrusted comment: minisign public key\n" + testing::base64(key_line) + "\n";
  // The untouched file is accepted, so the refusal below comes from "é" alone.
  ASSERT_TRUE(read_public_key(testing::base64(testing::bytes_of(key_file))));
  const std::string key_file_with_e = "untrusted comment: minisign public key\n" +
                                      in_place_of_slashes(testing::base64(key_line)) + "\n";
  EXPECT_FALSE(read_public_key(testing::base64(testing::bytes_of(key_file_with_e))));

  // A comment of 0xff bytes puts "//" into the base64 of the file itself.
  const std::string odd_comment =
      "untrusted comment: \xff\xff\xff\xff\xff\xff\n" + testing::base64(key_line) + "\n";
  // The outer base64 of the whole file, into which the 0xff comment bytes bring a "//" as well.
  const std::string file_text = testing::base64(testing::bytes_of(odd_comment));
  ASSERT_TRUE(read_public_key(file_text));
  EXPECT_FALSE(read_public_key(in_place_of_slashes(file_text)));

  SigningKey key;
  const std::string signature = key.sign_version(testing::bytes_of("x"), "0.2.0");
  ASSERT_TRUE(read_signature(signature));
  // Replaces the ninth character of the signature text with a byte beyond ASCII; "é" is two bytes,
  // so that text grows by one.
  for (const char* byte : {"\u00e9", "\x80", "\xff"}) {
    EXPECT_FALSE(read_signature(signature.substr(0, 8) + byte + signature.substr(9))) << byte;
  }
}

// The field must begin with "version:": "a version:1.2.3" does not, and an empty comment names no
// version; a leading "v" is dropped from the value.
TEST(SignedVersion, TakesTheFieldThatBeginsWithVersion) {
  EXPECT_EQ(signed_version("timestamp:1\tversion:1.2.3-rc.1\tfile:x")->text(), "1.2.3-rc.1");
  EXPECT_EQ(signed_version("version:v1.2.3+b")->text(), "1.2.3+b");
  EXPECT_EQ(signed_version("a version:1.2.3\tb").error(), "the package signature names no version");
  EXPECT_EQ(signed_version("").error(), "the package signature names no version");
}

}  // namespace
}  // namespace zub::updates
