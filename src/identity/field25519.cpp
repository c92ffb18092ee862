/*
 * Arithmetic modulo p = 2^255 - 19 on five 51-bit limbs, with 128-bit column sums. mul and sq fold
 * the parts above 2^255 back in at 19 times their value and hand the sums to reduced, which
 * carries them down to limbs below 2^52. invert and pow_p58 share one chain of squarings.
 * from_bytes and to_bytes convert between limbs and 32 little-endian bytes. Of all these, only
 * to_bytes gives a value fully reduced below p.
 */
#include "identity/field25519.hpp"

namespace zub::identity::field {
namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

// Carries five 128-bit column sums down to limbs below 2^52.
Fe reduced(u128 r0, u128 r1, u128 r2, u128 r3, u128 r4) {
  r1 += r0 >> 51;
  r2 += r1 >> 51;
  r3 += r2 >> 51;
  r4 += r3 >> 51;
  // The carry out of the top limb is worth 2^255, which is 19 modulo p, so it returns to the
  // bottom limb multiplied by 19.
  r0 = (r0 & kLimbMask) + 19 * (r4 >> 51);
  // Only one more carry, from r0 into r1; r1 can stay just above 2^51, hence limbs below 2^52
  // rather than 2^51.
  r1 = (r1 & kLimbMask) + (r0 >> 51);
  return Fe{{static_cast<u64>(r0 & kLimbMask), static_cast<u64>(r1),
             static_cast<u64>(r2 & kLimbMask), static_cast<u64>(r3 & kLimbMask),
             static_cast<u64>(r4 & kLimbMask)}};
}

u128 m(u64 x, u64 y) {
  return static_cast<u128>(x) * y;
}

// a^(2^250 - 1), and a^11 on the side: the common trunk of inversion and square roots.
Fe pow_2_250_minus_1(const Fe& a, Fe& a11) {
  const Fe a2 = sq(a);
  // a^2 squared twice is a^8, and times a gives a^9.
  const Fe a9 = mul(a, sq_times(a2, 2));
  a11 = mul(a2, a9);
  // a^11 squared is a^22, and times a^9 gives a^31 = a^(2^5 - 1).
  const Fe a_5 = mul(sq(a11), a9);  // a^(2^5 - 1)
  const Fe a_10 = mul(sq_times(a_5, 5), a_5);
  const Fe a_20 = mul(sq_times(a_10, 10), a_10);
  const Fe a_40 = mul(sq_times(a_20, 20), a_20);
  // Squaring a_40 ten times gives the exponent 2^50 - 2^10, and adding a_10's 2^10 - 1 gives 2^50
  // - 1.
  const Fe a_50 = mul(sq_times(a_40, 10), a_10);
  const Fe a_100 = mul(sq_times(a_50, 50), a_50);
  const Fe a_200 = mul(sq_times(a_100, 100), a_100);
  return mul(sq_times(a_200, 50), a_50);
}

}  // namespace

Fe mul(const Fe& a, const Fe& b) {
  const auto& x = a.l;
  const auto& y = b.l;
  // A limb product whose weight reaches 2^255 wraps around at 19 times its value, so the y limbs
  // such products use are multiplied by 19 in advance.
  const u64 y1 = 19 * y[1], y2 = 19 * y[2], y3 = 19 * y[3], y4 = 19 * y[4];
  return reduced(m(x[0], y[0]) + m(x[1], y4) + m(x[2], y3) + m(x[3], y2) + m(x[4], y1),
                 m(x[0], y[1]) + m(x[1], y[0]) + m(x[2], y4) + m(x[3], y3) + m(x[4], y2),
                 m(x[0], y[2]) + m(x[1], y[1]) + m(x[2], y[0]) + m(x[3], y4) + m(x[4], y3),
                 m(x[0], y[3]) + m(x[1], y[2]) + m(x[2], y[1]) + m(x[3], y[0]) + m(x[4], y4),
                 m(x[0], y[4]) + m(x[1], y[3]) + m(x[2], y[2]) + m(x[3], y[1]) + m(x[4], y[0]));
}

Fe sq(const Fe& a) {
  const auto& x = a.l;
  // Doubled limbs cover the cross terms that a square holds twice.
  const u64 d0 = 2 * x[0], d1 = 2 * x[1], d2 = 2 * x[2];
  const u64 x3_19 = 19 * x[3], x4_19 = 19 * x[4];
  return reduced(
      m(x[0], x[0]) + m(d1, x4_19) + m(d2, x3_19), m(d0, x[1]) + m(d2, x4_19) + m(x[3], x3_19),
      m(d0, x[2]) + m(x[1], x[1]) + m(2 * x[3], x4_19), m(d0, x[3]) + m(d1, x[2]) + m(x[4], x4_19),
      m(d0, x[4]) + m(d1, x[3]) + m(x[2], x[2]));
}

Fe sq_times(Fe a, int n) {
  for (int i = 0; i < n; ++i) a = sq(a);
  return a;
}

Fe invert(const Fe& a) {
  // a^(p - 2) = a^(2^255 - 21)
  Fe a11;
  const Fe trunk = pow_2_250_minus_1(a, a11);
  // (2^250 - 1) * 2^5 = 2^255 - 32, and adding 11 gives 2^255 - 21 = p - 2, so by Fermat this is
  // the inverse; zero gives zero.
  return mul(sq_times(trunk, 5), a11);
}

Fe pow_p58(const Fe& a) {
  // a^(2^252 - 3)
  Fe a11;
  const Fe trunk = pow_2_250_minus_1(a, a11);
  // (2^250 - 1) * 4 + 1 = 2^252 - 3, which is (p - 5) / 8.
  return mul(sq_times(trunk, 2), a);
}

Fe from_bytes(const Bytes32& bytes) {
  Fe r;
  u128 pending = 0;
  int bits = 0;
  std::size_t limb = 0;
  for (const std::uint8_t byte : bytes) {
    pending |= static_cast<u128>(byte) << bits;
    bits += 8;
    // The first four limbs take 51 bits each as soon as enough bits are pending; the fifth gets
    // what is left.
    if (bits >= 51 && limb < 4) {
      r.l[limb++] = static_cast<u64>(pending) & kLimbMask;
      pending >>= 51;
      bits -= 51;
    }
  }
  // Masking to 51 bits drops the top bit of the last byte, so 255 bits are read; values from p up
  // to 2^255 - 1 stay unreduced until to_bytes.
  r.l[4] = static_cast<u64>(pending) & kLimbMask;
  return r;
}

Bytes32 to_bytes(const Fe& value) {
  Fe a = carried(carried(value));
  // Subtract p once when the value is p or more.
  u64 q = (a.l[0] + 19) >> 51;
  // q ends as 1 exactly when the value plus 19 reaches 2^255, that is, when the value is p or
  // more; adding 19q and dropping bit 255 then subtracts p.
  for (std::size_t i = 1; i < 5; ++i) q = (a.l[i] + q) >> 51;
  a.l[0] += 19 * q;
  for (std::size_t i = 0; i < 4; ++i) {
    a.l[i + 1] += a.l[i] >> 51;
    a.l[i] &= kLimbMask;
  }
  a.l[4] &= kLimbMask;

  Bytes32 out{};
  u128 pending = 0;
  int bits = 0;
  std::size_t k = 0;
  for (const u64 limb : a.l) {
    pending |= static_cast<u128>(limb) << bits;
    bits += 51;
    for (; bits >= 8; bits -= 8, pending >>= 8) out[k++] = static_cast<std::uint8_t>(pending);
  }
  // The five limbs hold 255 bits, which is 31 whole bytes and 7 bits, so the top bit of out[31] is
  // always zero here.
  out[k] = static_cast<std::uint8_t>(pending);
  return out;
}

}  // namespace zub::identity::field
