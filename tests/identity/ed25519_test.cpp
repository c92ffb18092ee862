/*
 * Tests verify_signature and canonical_point against the RFC 8032 vectors and against libsodium.
 * Small helpers turn hex into Bytes32 and SignatureBytes, and libsodium's point and scalar calls
 * build keys, nonces and hashes independently of the verifier. forge uses these to make keys with
 * a torsion part, or made of torsion alone, together with signatures that meet the cofactorless
 * equation. That lets the tests show which keys, R points and S encodings the verifier turns down
 * even when the equation holds. The decoding tests check that y is read modulo p and that a zero x
 * with the sign bit set decodes as the neutral point.
 */
#include "identity/ed25519.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zub::identity {
namespace {

// Half the hex length is room for every byte, and the vector is trimmed to the count
// sodium_hex2bin reports. A bad digit shows up as a failed expectation.
std::vector<std::uint8_t> from_hex(std::string_view hex) {
  // libsodium takes no null pointer, which is what an empty vector may hold.
  if (hex.empty()) return {};
  std::vector<std::uint8_t> bytes(hex.size() / 2);
  size_t length = 0;
  EXPECT_EQ(
      sodium_hex2bin(bytes.data(), bytes.size(), hex.data(), hex.size(), nullptr, &length, nullptr),
      0);
  bytes.resize(length);
  return bytes;
}

// A wrong length is flagged as a test failure, but copying at most N bytes keeps the copy in
// bounds and leaves any shortfall zeroed.
template <std::size_t N>
std::array<std::uint8_t, N> array_from(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, N> out{};
  EXPECT_EQ(bytes.size(), N);
  std::copy_n(bytes.begin(), std::min(N, bytes.size()), out.begin());
  return out;
}

Bytes32 bytes32(std::string_view hex) {
  return array_from<32>(from_hex(hex));
}

// Views the bytes as characters without copying, so the view is valid only while the source vector
// lives.
std::string_view text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// R fills bytes 0 to 31 and S fills bytes 32 to 63, the Ed25519 signature layout.
SignatureBytes signature_of(const Bytes32& r, const Bytes32& s) {
  SignatureBytes signature;
  std::ranges::copy(r, signature.begin());
  std::ranges::copy(s, signature.begin() + 32);
  return signature;
}

Bytes32 s_of(const SignatureBytes& signature) {
  Bytes32 s;
  std::copy_n(signature.begin() + 32, 32, s.begin());
  return s;
}

constexpr std::string_view kOrderHex =
    "edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010";
constexpr std::string_view kNeutralHex =
    "0100000000000000000000000000000000000000000000000000000000000000";

// The 1023-byte message of TEST 1024.
constexpr std::string_view kLongMessage =
    "08b8b2b733424243760fe426a4b54908632110a66c2f6591eabd3345e3e4eb98"
    "fa6e264bf09efe12ee50f8f54e9f77b1e355f6c50544e23fb1433ddf73be84d8"
    "79de7c0046dc4996d9e773f4bc9efe5738829adb26c81b37c93a1b270b20329d"
    "658675fc6ea534e0810a4432826bf58c941efb65d57a338bbd2e26640f89ffbc"
    "1a858efcb8550ee3a5e1998bd177e93a7363c344fe6b199ee5d02e82d522c4fe"
    "ba15452f80288a821a579116ec6dad2b3b310da903401aa62100ab5d1a36553e"
    "06203b33890cc9b832f79ef80560ccb9a39ce767967ed628c6ad573cb116dbef"
    "efd75499da96bd68a8a97b928a8bbc103b6621fcde2beca1231d206be6cd9ec7"
    "aff6f6c94fcd7204ed3455c68c83f4a41da4af2b74ef5c53f1d8ac70bdcb7ed1"
    "85ce81bd84359d44254d95629e9855a94a7c1958d1f8ada5d0532ed8a5aa3fb2"
    "d17ba70eb6248e594e1a2297acbbb39d502f1a8c6eb6f1ce22b3de1a1f40cc24"
    "554119a831a9aad6079cad88425de6bde1a9187ebb6092cf67bf2b13fd65f270"
    "88d78b7e883c8759d2c4f5c65adb7553878ad575f9fad878e80a0c9ba63bcbcc"
    "2732e69485bbc9c90bfbd62481d9089beccf80cfe2df16a2cf65bd92dd597b07"
    "07e0917af48bbb75fed413d238f5555a7a569d80c3414a8d0859dc65a46128ba"
    "b27af87a71314f318c782b23ebfe808b82b0ce26401d2e22f04d83d1255dc51a"
    "ddd3b75a2b1ae0784504df543af8969be3ea7082ff7fc9888c144da2af58429e"
    "c96031dbcad3dad9af0dcbaaaf268cb8fcffead94f3c7ca495e056a9b47acdb7"
    "51fb73e666c6c655ade8297297d07ad1ba5e43f1bca32301651339e22904cc8c"
    "42f58c30c04aafdb038dda0847dd988dcda6f3bfd15c4b4c4525004aa06eeff8"
    "ca61783aacec57fb3d1f92b0fe2fd1a85f6724517b65e614ad6808d6f6ee34df"
    "f7310fdc82aebfd904b01e1dc54b2927094b2db68d6f903b68401adebf5a7e08"
    "d78ff4ef5d63653a65040cf9bfd4aca7984a74d37145986780fc0b16ac451649"
    "de6188a7dbdf191f64b5fc5e2ab47b57f7f7276cd419c17a3ca8e1b939ae49e4"
    "88acba6b965610b5480109c8b17b80e1b7b750dfc7598d5d5011fd2dcc5600a3"
    "2ef5b52a1ecc820e308aa342721aac0943bf6686b64b2579376504ccc493d97e"
    "6aed3fb0f9cd71a43dd497f01f17c0e2cb3797aa2a2f256656168e6c496afc5f"
    "b93246f6b1116398a346f1a641f3b041e989f7914f90cc2c7fff357876e506b5"
    "0d334ba77c225bc307ba537152f3f1610e4eafe595f6d9d90d11faa933a15ef1"
    "369546868a7f3a45a96768d40fd9d03412c091c6315cf4fde7cb68606937380d"
    "b2eaaa707b4c4185c32eddcdd306705e4dc1ffc872eeee475a64dfac86aba41c"
    "0618983f8741c5ef68d3a101e8a3b8cac60c905c15fc910840b94c00a0b9d0";

// Every field is hex. An empty message is the empty string, which from_hex turns into an empty
// vector.
struct Vector {
  std::string_view name;
  std::string_view key;
  std::string_view message;
  std::string_view signature;
};

// RFC 8032, section 7.1.
const Vector kRfc8032[] = {
    {"TEST 1", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b"
     "46bd25bf5f0595bbe24655141438e7a100b"},
    {"TEST 2", "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11"
     "d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"TEST 3", "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc"
     "6594a7c15e9716ed28dc027beceea1ec40a"},
    {"TEST 1024", "278117fc144c72340f67d0f2316e8386ceffbf2b2428c9c51fef7c597f1d426e", kLongMessage,
     "0aab4c900501b3e24d7cdf4663326a3a87df5e4843b2cbdb67cbf6e460fec350aa5371b1508f9f4528ecea23c436d"
     "94b5e8fcd4f681e30a6ac00a9704a188a03"},
    {"TEST SHA(abc)", "ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3fee"
     "bbd454d4423643ce80e2a9ac94fa54ca49f",
     "dc2a4459e7369633a52b1bf277839a00201009a3efbf3ecb69bea2186c26b58909351fc9ac90b3ecfdfbc7c66431e"
     "0303dca179c138ac17ad9bef1177331a704"},
};

// Each vector must verify, and it must fail once the message gains a trailing zero byte or a
// single signature bit flips.
TEST(Ed25519, VerifiesTheRfc8032Vectors) {
  for (const auto& vector : kRfc8032) {
    const auto message = from_hex(vector.message);
    const Bytes32 key = bytes32(vector.key);
    const SignatureBytes signature = array_from<64>(from_hex(vector.signature));
    EXPECT_TRUE(verify_signature(key, signature, text(message))) << vector.name;

    auto longer = message;
    longer.push_back(0);
    EXPECT_FALSE(verify_signature(key, signature, text(longer))) << vector.name;
    auto other = signature;
    // Byte 5 lies inside R, so the encoded nonce point changes and the verifier's hash input with
    // it.
    other[5] ^= 1;
    EXPECT_FALSE(verify_signature(key, other, text(message))) << vector.name;
  }
}

TEST(Ed25519, AgreesWithLibsodiumOnFreshSignaturesAndTheirAlterations) {
  // Keys libsodium makes are canonical and of prime order, where both rules agree; many of them
  // walk the windowed multiplication through every kind of digit.
  ASSERT_GE(sodium_init(), 0);
  for (std::size_t round = 0; round < 200; ++round) {
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> key;
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret;
    crypto_sign_keypair(key.data(), secret.data());
    // Kept in an array, whose data() is never null, for libsodium: the first message is empty.
    std::array<std::uint8_t, 66> buffer;
    // round % 67 gives message lengths from 0 up to the buffer's 66, so across 200 rounds every
    // length occurs, and the empty message comes first.
    const std::span<std::uint8_t> message(buffer.data(), round % 67);
    randombytes_buf(message.data(), message.size());
    SignatureBytes signature;
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), secret.data());
    EXPECT_TRUE(verify_signature(key, signature, text(message))) << round;

    SignatureBytes altered = signature;
    // One random bit anywhere in R or S is flipped. The expectation is agreement with libsodium,
    // not refusal, because both sides must decide the altered signature alike.
    altered[randombytes_uniform(64)] ^= static_cast<std::uint8_t>(1u << randombytes_uniform(8));
    const bool sodium_accepts = crypto_sign_verify_detached(altered.data(), message.data(),
                                                            message.size(), key.data()) == 0;
    EXPECT_EQ(verify_signature(key, altered, text(message)), sodium_accepts) << round;
  }
}

// A scalar as a little-endian number below L.
using Scalar = Bytes32;

// Uniform in [0, L), as libsodium draws it.
Scalar random_scalar() {
  Scalar scalar;
  crypto_core_ed25519_scalar_random(scalar.data());
  return scalar;
}

// The noclamp form multiplies B by the scalar exactly as given, so forge's scalar arithmetic on a
// matches the key it builds.
Bytes32 times_base(const Scalar& scalar) {
  Bytes32 point;
  EXPECT_EQ(crypto_scalarmult_ed25519_base_noclamp(point.data(), scalar.data()), 0);
  return point;
}

Bytes32 point_sum(const Bytes32& p, const Bytes32& q) {
  Bytes32 sum;
  EXPECT_EQ(crypto_core_ed25519_add(sum.data(), p.data(), q.data()), 0);
  return sum;
}

// Computes h = SHA-512(R || A || M) reduced mod L, the Ed25519 challenge, without going through
// the verifier.
Scalar challenge_hash(const Bytes32& r, const Bytes32& key, std::string_view message) {
  std::array<std::uint8_t, 64> digest;
  crypto_hash_sha512_state state;
  crypto_hash_sha512_init(&state);
  crypto_hash_sha512_update(&state, r.data(), r.size());
  crypto_hash_sha512_update(&state, key.data(), key.size());
  crypto_hash_sha512_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                            message.size());
  crypto_hash_sha512_final(&state, digest.data());
  Scalar h;
  crypto_core_ed25519_scalar_reduce(h.data(), digest.data());
  return h;
}

struct Forged {
  Bytes32 key;
  SignatureBytes signature;
};

// The key [a]B + T (just T without a) and a signature over the message that meets the
// cofactorless equation [S]B - [h]A = R. [h]T depends only on h mod 8, so nonces are tried until
// R = [r]B - [h mod 8]T agrees with the h it gives.
Forged forge(const std::optional<Scalar>& a, const Bytes32& torsion, std::string_view message) {
  const Bytes32 key = a ? point_sum(times_base(*a), torsion) : torsion;
  // multiples[t] holds [t]T for t from 0 to 7, built by adding T to the previous entry, starting
  // from the neutral point.
  std::array<Bytes32, 8> multiples;
  multiples[0] = bytes32(kNeutralHex);
  for (std::size_t t = 1; t < 8; ++t) multiples[t] = point_sum(multiples[t - 1], torsion);
  // Each nonce r gives eight candidates R = [r]B - [t]T. A candidate fits when its own h satisfies
  // h mod 8 == t. Each fits with chance 1/8, so a nonce succeeds about 1 - (7/8)^8, roughly two
  // times in three, and 1000 nonces almost never all fail.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const Scalar r = random_scalar();
    const Bytes32 nonce_point = times_base(r);
    for (std::size_t t = 0; t < 8; ++t) {
      Bytes32 big_r;
      EXPECT_EQ(crypto_core_ed25519_sub(big_r.data(), nonce_point.data(), multiples[t].data()), 0);
      const Scalar h = challenge_hash(big_r, key, message);
      // h[0] & 7 is h mod 8, because the scalar is little-endian and 8 divides 256.
      if ((h[0] & 7) != t) continue;
      // S = r + h·a mod L. Then [S]B - [h]A = [r]B - [h]T = [r]B - [t]T = R. With t = 3, for
      // instance, R = [r]B - [3]T and h ≡ 3 mod 8. Without a, the key is T alone and S = r.
      Scalar s = r;
      if (a) {
        Scalar ha;
        crypto_core_ed25519_scalar_mul(ha.data(), h.data(), a->data());
        crypto_core_ed25519_scalar_add(s.data(), r.data(), ha.data());
      }
      return {key, signature_of(big_r, s)};
    }
  }
  ADD_FAILURE() << "no nonce fitted";
  return {};
}

// Every point whose eightfold multiple is the neutral point, canonically encoded.
const std::string_view kSmallOrder[] = {
    kNeutralHex,
    "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
    "0000000000000000000000000000000000000000000000000000000000000000",
    "0000000000000000000000000000000000000000000000000000000000000080",
    "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",
    "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85",
    "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",
    "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa",
};

// SetUp doubles every listed point three times, giving [8]P, and demands the neutral point. The
// forged tests therefore rest on points that truly have small order.
class Ed25519Forged : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    for (const auto hex : kSmallOrder) {
      Bytes32 multiple = bytes32(hex);
      for (int i = 0; i < 3; ++i) multiple = point_sum(multiple, multiple);
      ASSERT_EQ(multiple, bytes32(kNeutralHex)) << hex << " is not of small order";
    }
  }
};

TEST_F(Ed25519Forged, AcceptsAKeyWithATorsionPart) {
  // Outside the prime-order subgroup, yet not of small order.
  const Forged forged = forge(random_scalar(), bytes32(kSmallOrder[6]), "mixed");
  // The equation holds, so acceptance shows a torsion part alone does not make the verifier refuse
  // a key. Changing the message must still fail.
  EXPECT_TRUE(verify_signature(forged.key, forged.signature, "mixed"));
  EXPECT_FALSE(verify_signature(forged.key, forged.signature, "mixed!"));
}

TEST_F(Ed25519Forged, RefusesSmallOrderKeysThatMeetTheEquation) {
  // The equation holds for each of the eight keys, so only the key's small order is left to be
  // refused.
  for (const auto hex : kSmallOrder) {
    const Forged forged = forge(std::nullopt, bytes32(hex), "small");
    EXPECT_FALSE(verify_signature(forged.key, forged.signature, "small")) << hex;
  }
}

TEST_F(Ed25519Forged, RefusesASmallOrderR) {
  // R = O and S = h * a meet the equation for the key [a]B.
  const Scalar a = random_scalar();
  const Bytes32 key = times_base(a);
  const Bytes32 r = bytes32(kNeutralHex);
  const Scalar h = challenge_hash(r, key, "r");
  Scalar s;
  crypto_core_ed25519_scalar_mul(s.data(), h.data(), a.data());
  // [S]B - [h]A = [ha]B - [ha]B = O = R, so the equation holds and only R's small order can cause
  // the refusal.
  EXPECT_FALSE(verify_signature(key, signature_of(r, s), "r"));
}

TEST_F(Ed25519Forged, RefusesAnSOfLOrMore) {
  const Forged forged = forge(random_scalar(), bytes32(kNeutralHex), "s");
  // With the neutral point as torsion, forge yields an ordinary valid signature. It is checked
  // first so that the refusals below come from S alone.
  ASSERT_TRUE(verify_signature(forged.key, forged.signature, "s"));
  Bytes32 r;
  std::copy_n(forged.signature.begin(), 32, r.begin());

  // S + L names the same scalar, S = L names zero; both are refused, not reduced.
  Bytes32 s_plus_l = s_of(forged.signature);
  // sodium_add adds little-endian numbers modulo 2^256. Since S < L < 2^253, S + L stays below
  // 2^254 and no carry is lost.
  sodium_add(s_plus_l.data(), bytes32(kOrderHex).data(), s_plus_l.size());
  EXPECT_FALSE(verify_signature(forged.key, signature_of(r, s_plus_l), "s"));
  EXPECT_FALSE(verify_signature(forged.key, signature_of(r, bytes32(kOrderHex)), "s"));
}

// Encodes low, or low + p when plus_p is set. For low below 19, low + p is at most 2^255 - 1, so
// the sign bit stays clear and only y differs between the two forms.
Bytes32 with_y(std::uint32_t low, bool plus_p) {
  // p = 2^255 - 19
  Bytes32 y = bytes32("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
  if (!plus_p) y = {};
  Bytes32 addend{};
  addend[0] = static_cast<std::uint8_t>(low);
  sodium_add(y.data(), addend.data(), y.size());
  return y;
}

// For each y below 19, the encodings y and y + p must decode alike. A point decodes to the
// canonical encoding y, and a refused encoding also makes a signature check with that key fail.
TEST(Ed25519Decoding, TakesYModuloP) {
  ASSERT_GE(sodium_init(), 0);
  int points = 0;
  int refused = 0;
  for (std::uint32_t low = 0; low < 19; ++low) {
    const auto canonical = canonical_point(with_y(low, false));
    EXPECT_EQ(canonical_point(with_y(low, true)), canonical) << low;
    if (canonical) {
      EXPECT_EQ(*canonical, with_y(low, false)) << low;
      ++points;
    } else {
      // The key alone must make this fail, whatever the signature holds.
      EXPECT_FALSE(verify_signature(with_y(low, true), {}, "")) << low;
      ++refused;
    }
  }
  // Both kinds occur among these y, so both paths above were taken.
  EXPECT_GT(points, 1);
  EXPECT_GT(refused, 0);
}

TEST(Ed25519Decoding, TakesAZeroXWithTheSignBitAsZero) {
  Bytes32 neutral_with_sign = bytes32(kNeutralHex);
  // The neutral point has x = 0, so the sign bit names no other point, and canonical_point clears
  // it again.
  neutral_with_sign[31] |= 0x80;
  EXPECT_EQ(canonical_point(neutral_with_sign), bytes32(kNeutralHex));
}

}  // namespace
}  // namespace zub::identity
