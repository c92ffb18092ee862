#include "identity/ed25519.hpp"

#include <sodium.h>

#include <algorithm>

namespace zub::identity {
namespace {

// Own field arithmetic: libsodium's one-call verification refuses keys whose y is p or more,
// and its point functions refuse points outside the prime-order subgroup; the rule here accepts
// both. Everything handled is public, so nothing needs to run in constant time.

using u64 = std::uint64_t;
using u128 = unsigned __int128;
constexpr u64 kMask = (u64{1} << 51) - 1;

// An element of GF(2^255 - 19) in five 51-bit limbs. Limbs may run slightly over 51 bits
// between operations; only encoding reduces fully.
struct Fe {
  std::array<u64, 5> l{};
};

constexpr Fe small(u64 n) {
  return Fe{{n, 0, 0, 0, 0}};
}

Fe carried(Fe a) {
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < 4; ++i) {
      a.l[i + 1] += a.l[i] >> 51;
      a.l[i] &= kMask;
    }
    a.l[0] += 19 * (a.l[4] >> 51);
    a.l[4] &= kMask;
  }
  return a;
}

Fe add(const Fe& a, const Fe& b) {
  Fe r;
  for (std::size_t i = 0; i < 5; ++i) r.l[i] = a.l[i] + b.l[i];
  return carried(r);
}

Fe sub(const Fe& a, const Fe& b) {
  // Adding 4p keeps every limb positive.
  constexpr u64 four_p0 = 4 * (kMask - 18);
  constexpr u64 four_p = 4 * kMask;
  Fe r;
  for (std::size_t i = 0; i < 5; ++i) r.l[i] = a.l[i] + (i == 0 ? four_p0 : four_p) - b.l[i];
  return carried(r);
}

Fe neg(const Fe& a) {
  return sub(small(0), a);
}

Fe mul(const Fe& a, const Fe& b) {
  const auto m = [](u64 x, u64 y) { return static_cast<u128>(x) * y; };
  const auto& x = a.l;
  const auto& y = b.l;
  const u64 y1 = 19 * y[1], y2 = 19 * y[2], y3 = 19 * y[3], y4 = 19 * y[4];
  u128 r0 = m(x[0], y[0]) + m(x[1], y4) + m(x[2], y3) + m(x[3], y2) + m(x[4], y1);
  u128 r1 = m(x[0], y[1]) + m(x[1], y[0]) + m(x[2], y4) + m(x[3], y3) + m(x[4], y2);
  u128 r2 = m(x[0], y[2]) + m(x[1], y[1]) + m(x[2], y[0]) + m(x[3], y4) + m(x[4], y3);
  u128 r3 = m(x[0], y[3]) + m(x[1], y[2]) + m(x[2], y[1]) + m(x[3], y[0]) + m(x[4], y4);
  u128 r4 = m(x[0], y[4]) + m(x[1], y[3]) + m(x[2], y[2]) + m(x[3], y[1]) + m(x[4], y[0]);
  r1 += r0 >> 51;
  r0 &= kMask;
  r2 += r1 >> 51;
  r1 &= kMask;
  r3 += r2 >> 51;
  r2 &= kMask;
  r4 += r3 >> 51;
  r3 &= kMask;
  r0 += 19 * (r4 >> 51);
  r4 &= kMask;
  r1 += r0 >> 51;
  r0 &= kMask;
  return carried(Fe{{static_cast<u64>(r0), static_cast<u64>(r1), static_cast<u64>(r2),
                     static_cast<u64>(r3), static_cast<u64>(r4)}});
}

Fe sq(const Fe& a) {
  return mul(a, a);
}

// a to the power of a 256-bit exponent given little-endian.
Fe power(const Fe& a, const Bytes32& exponent) {
  Fe r = small(1);
  for (int bit = 255; bit >= 0; --bit) {
    r = sq(r);
    if ((exponent[bit / 8] >> (bit % 8)) & 1) r = mul(r, a);
  }
  return r;
}

constexpr Bytes32 all_ones_between(std::uint8_t low, std::uint8_t high) {
  Bytes32 bytes;
  bytes.fill(0xff);
  bytes[0] = low;
  bytes[31] = high;
  return bytes;
}

constexpr Bytes32 kPMinus2 = all_ones_between(0xeb, 0x7f);       // 2^255 - 21
constexpr Bytes32 kPMinus5Over8 = all_ones_between(0xfd, 0x0f);  // 2^252 - 3
constexpr Bytes32 kPMinus1Over4 = all_ones_between(0xfb, 0x1f);  // 2^253 - 5

Fe invert(const Fe& a) {
  return power(a, kPMinus2);
}

Bytes32 to_bytes(Fe a) {
  a = carried(a);
  // Subtract p once when the value is p or more.
  u64 q = (a.l[0] + 19) >> 51;
  for (std::size_t i = 1; i < 5; ++i) q = (a.l[i] + q) >> 51;
  a.l[0] += 19 * q;
  for (std::size_t i = 0; i < 4; ++i) {
    a.l[i + 1] += a.l[i] >> 51;
    a.l[i] &= kMask;
  }
  a.l[4] &= kMask;

  Bytes32 out{};
  u128 pending = 0;
  int bits = 0;
  std::size_t k = 0;
  for (const u64 limb : a.l) {
    pending |= static_cast<u128>(limb) << bits;
    bits += 51;
    for (; bits >= 8; bits -= 8, pending >>= 8) out[k++] = static_cast<std::uint8_t>(pending);
  }
  out[k] = static_cast<std::uint8_t>(pending);
  return out;
}

// The low 255 bits; a value of p or more stays as it is and is reduced by the arithmetic.
Fe from_bytes(const Bytes32& bytes) {
  Fe r;
  u128 pending = 0;
  int bits = 0;
  std::size_t limb = 0;
  for (const std::uint8_t byte : bytes) {
    pending |= static_cast<u128>(byte) << bits;
    bits += 8;
    if (bits >= 51 && limb < 4) {
      r.l[limb++] = static_cast<u64>(pending) & kMask;
      pending >>= 51;
      bits -= 51;
    }
  }
  r.l[4] = static_cast<u64>(pending) & kMask;
  return r;
}

bool is_zero(const Fe& a) {
  return to_bytes(a) == Bytes32{};
}
bool equal(const Fe& a, const Fe& b) {
  return to_bytes(a) == to_bytes(b);
}
bool is_negative(const Fe& a) {
  return to_bytes(a)[0] & 1;
}

// Extended twisted Edwards coordinates: x = X/Z, y = Y/Z, x * y = T/Z.
struct Point {
  Fe x, y, z, t;
};

Point neutral() {
  return {small(0), small(1), small(1), small(0)};
}

struct Curve {
  Fe d, d2, sqrt_m1;
};

const Curve& curve() {
  static const Curve c = [] {
    Curve made;
    made.d = neg(mul(small(121665), invert(small(121666))));
    made.d2 = add(made.d, made.d);
    made.sqrt_m1 = power(small(2), kPMinus1Over4);
    return made;
  }();
  return c;
}

// RFC 8032, section 5.1.3, with y taken modulo p and x = 0 accepted whatever the sign bit.
std::optional<Point> decode(const Bytes32& encoding) {
  const Curve& c = curve();
  const Fe y = from_bytes(encoding);
  const Fe y2 = sq(y);
  const Fe u = sub(y2, small(1));
  const Fe v = add(mul(c.d, y2), small(1));
  const Fe v3 = mul(sq(v), v);
  const Fe uv7 = mul(u, mul(sq(v3), v));
  Fe x = mul(mul(u, v3), power(uv7, kPMinus5Over8));
  const Fe vx2 = mul(v, sq(x));
  if (!equal(vx2, u)) {
    if (!equal(vx2, neg(u))) return std::nullopt;
    x = mul(x, c.sqrt_m1);
  }
  if (is_negative(x) != static_cast<bool>(encoding[31] >> 7)) x = neg(x);
  return Point{x, y, small(1), mul(x, y)};
}

Bytes32 encode(const Point& p) {
  const Fe z_inverse = invert(p.z);
  Bytes32 out = to_bytes(mul(p.y, z_inverse));
  out[31] |= static_cast<std::uint8_t>(is_negative(mul(p.x, z_inverse)) << 7);
  return out;
}

Point add(const Point& p, const Point& q) {
  const Fe a = mul(sub(p.y, p.x), sub(q.y, q.x));
  const Fe b = mul(add(p.y, p.x), add(q.y, q.x));
  const Fe c = mul(mul(p.t, curve().d2), q.t);
  const Fe d = mul(add(p.z, p.z), q.z);
  const Fe e = sub(b, a), f = sub(d, c), g = add(d, c), h = add(b, a);
  return {mul(e, f), mul(g, h), mul(f, g), mul(e, h)};
}

Point twice(const Point& p) {
  const Fe a = sq(p.x);
  const Fe b = sq(p.y);
  const Fe z2 = sq(p.z);
  const Fe c = add(z2, z2);
  const Fe h = add(a, b);
  const Fe e = sub(h, sq(add(p.x, p.y)));
  const Fe g = sub(a, b);
  const Fe f = add(c, g);
  return {mul(e, f), mul(g, h), mul(f, g), mul(e, h)};
}

Point negate(const Point& p) {
  return {neg(p.x), p.y, p.z, neg(p.t)};
}

bool has_small_order(const Point& p) {
  const Point eightfold = twice(twice(twice(p)));
  return is_zero(eightfold.x) && equal(eightfold.y, eightfold.z);
}

const Point& base_point() {
  static const Point b = [] {
    Bytes32 encoding;
    encoding.fill(0x66);
    encoding[0] = 0x58;
    return *decode(encoding);
  }();
  return b;
}

// L = 2^252 + 27742317777372353535851937790883648493, little-endian.
constexpr Bytes32 kOrder = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                            0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                            0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};

bool below_order(std::span<const std::uint8_t, 32> scalar) {
  for (std::size_t i = 32; i-- > 0;) {
    if (scalar[i] != kOrder[i]) return scalar[i] < kOrder[i];
  }
  return false;
}

bool bit(std::span<const std::uint8_t, 32> scalar, int index) {
  return (scalar[index / 8] >> (index % 8)) & 1;
}

}  // namespace

bool verify_signature(const Bytes32& key, const SignatureBytes& signature,
                      std::string_view message) {
  static const bool sodium_ready = sodium_init() >= 0;
  if (!sodium_ready) return false;

  Bytes32 r_bytes;
  std::copy_n(signature.begin(), 32, r_bytes.begin());
  const std::span<const std::uint8_t, 32> s(signature.data() + 32, 32);

  const auto a = decode(key);
  if (!a || !below_order(s)) return false;
  const auto r = decode(r_bytes);
  if (!r || has_small_order(*r) || has_small_order(*a)) return false;

  std::array<std::uint8_t, crypto_hash_sha512_BYTES> digest;
  crypto_hash_sha512_state state;
  crypto_hash_sha512_init(&state);
  crypto_hash_sha512_update(&state, r_bytes.data(), r_bytes.size());
  crypto_hash_sha512_update(&state, key.data(), key.size());
  crypto_hash_sha512_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                            message.size());
  crypto_hash_sha512_final(&state, digest.data());
  Bytes32 h;
  crypto_core_ed25519_scalar_reduce(h.data(), digest.data());

  // [S]B - [h]A, both scalars walked together from the top bit.
  const Point minus_a = negate(*a);
  Point sum = neutral();
  for (int index = 255; index >= 0; --index) {
    sum = twice(sum);
    if (bit(s, index)) sum = add(sum, base_point());
    if (bit(h, index)) sum = add(sum, minus_a);
  }
  return encode(sum) == r_bytes;
}

std::optional<Bytes32> canonical_point(const Bytes32& encoding) {
  const auto point = decode(encoding);
  if (!point) return std::nullopt;
  return encode(*point);
}

}  // namespace zub::identity
