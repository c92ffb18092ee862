#include "identity/ed25519.hpp"

#include <sodium.h>

#include <algorithm>

#include "identity/field25519.hpp"

namespace zub::identity {
namespace {

// Own point arithmetic: libsodium's one-call verification refuses keys whose y is p or more,
// and its point functions refuse points outside the prime-order subgroup; the rule here accepts
// both. Everything handled is public, so nothing needs to run in constant time.

using namespace field;

// Extended coordinates: x = X/Z, y = Y/Z, x * y = T/Z.
struct Point {
  Fe x, y, z, t;
};

// Projective coordinates, enough between two doublings: x = X/Z, y = Y/Z.
struct Projective {
  Fe x, y, z;
};

// What a doubling or an addition gives before its last multiplications: x = X/Z, y = Y/T.
struct Completed {
  Fe x, y, z, t;
};

// A point ready to be added: Y + X, Y - X, Z and 2dT.
struct Addend {
  Fe y_plus_x, y_minus_x, z, t2d;
};

struct Curve {
  Fe d, d2, sqrt_m1;
};

const Curve& curve() {
  static const Curve c = [] {
    Curve made;
    made.d = neg(mul(small(121665), invert(small(121666))));
    made.d2 = add(made.d, made.d);
    // 2^((p - 1) / 4), with (p - 1) / 4 = 2 * (p - 5) / 8 + 1.
    made.sqrt_m1 = mul(sq(pow_p58(small(2))), small(2));
    return made;
  }();
  return c;
}

Projective projective(const Completed& c) {
  return {mul(c.x, c.t), mul(c.y, c.z), mul(c.z, c.t)};
}

Point extended(const Completed& c) {
  return {mul(c.x, c.t), mul(c.y, c.z), mul(c.z, c.t), mul(c.x, c.y)};
}

Projective projective(const Point& p) {
  return {p.x, p.y, p.z};
}

Addend addend(const Point& p) {
  return {add(p.y, p.x), sub(p.y, p.x), p.z, mul(p.t, curve().d2)};
}

Addend negated(const Addend& a) {
  return {a.y_minus_x, a.y_plus_x, a.z, neg(a.t2d)};
}

// RFC 8032, section 5.1.4, for a = -1.
Completed twice(const Projective& p) {
  const Fe xx = sq(p.x);
  const Fe yy = sq(p.y);
  const Fe zz = sq(p.z);
  const Fe sum_squared = sq(add(p.x, p.y));
  const Fe h = add(yy, xx);
  const Fe g = sub(yy, xx);
  return {sub(sum_squared, h), h, g, sub(add(zz, zz), g)};
}

Completed plus(const Point& p, const Addend& q) {
  const Fe a = mul(add(p.y, p.x), q.y_plus_x);
  const Fe b = mul(sub(p.y, p.x), q.y_minus_x);
  const Fe c = mul(p.t, q.t2d);
  const Fe zz = mul(p.z, q.z);
  const Fe d = add(zz, zz);
  return {sub(a, b), add(a, b), add(d, c), sub(d, c)};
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
  Fe x = mul(mul(u, v3), pow_p58(uv7));
  const Fe vx2 = mul(v, sq(x));
  if (!equal(vx2, u)) {
    if (!equal(vx2, neg(u))) return std::nullopt;
    x = mul(x, c.sqrt_m1);
  }
  if (is_negative(x) != static_cast<bool>(encoding[31] >> 7)) x = neg(x);
  return Point{x, y, small(1), mul(x, y)};
}

Bytes32 encode(const Projective& p) {
  const Fe z_inverse = invert(p.z);
  Bytes32 out = to_bytes(mul(p.y, z_inverse));
  out[31] |= static_cast<std::uint8_t>(is_negative(mul(p.x, z_inverse)) << 7);
  return out;
}

bool has_small_order(const Point& p) {
  Projective eightfold = projective(p);
  for (int i = 0; i < 3; ++i) eightfold = projective(twice(eightfold));
  return is_zero(eightfold.x) && equal(eightfold.y, eightfold.z);
}

// P, 3P, 5P, ... up to (2N - 1)P.
template <std::size_t N>
std::array<Addend, N> odd_multiples(const Point& p) {
  const Addend double_p = addend(extended(twice(projective(p))));
  std::array<Addend, N> multiples;
  Point multiple = p;
  multiples[0] = addend(multiple);
  for (std::size_t i = 1; i < N; ++i) {
    multiple = extended(plus(multiple, double_p));
    multiples[i] = addend(multiple);
  }
  return multiples;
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

// Window widths: the base point's multiples are made once, so it affords a wider window.
constexpr int kBaseWidth = 8;
constexpr int kKeyWidth = 5;

const std::array<Addend, 1 << (kBaseWidth - 2)>& base_multiples() {
  static const auto multiples = odd_multiples<1 << (kBaseWidth - 2)>(base_point());
  return multiples;
}

// The width-w non-adjacent form of a scalar below 2^255: digits[i] is odd and below 2^(w-1) in
// size, or zero, any two non-zero digits are at least w apart, and the scalar is the sum of
// digits[i] * 2^i.
std::array<std::int8_t, 256> non_adjacent_form(const Bytes32& scalar, int width) {
  std::array<std::uint64_t, 5> words{};
  for (std::size_t i = 0; i < 32; ++i) words[i / 8] |= std::uint64_t{scalar[i]} << (8 * (i % 8));
  const std::uint64_t window_size = std::uint64_t{1} << width;
  std::array<std::int8_t, 256> digits{};
  std::uint64_t carry = 0;
  for (std::size_t position = 0; position < 256;) {
    const std::size_t word = position / 64;
    const std::size_t shift = position % 64;
    std::uint64_t bits = words[word] >> shift;
    if (shift + width > 64) bits |= words[word + 1] << (64 - shift);
    const std::uint64_t window = carry + (bits & (window_size - 1));
    if ((window & 1) == 0) {
      ++position;
      continue;
    }
    if (window < window_size / 2) {
      digits[position] = static_cast<std::int8_t>(window);
      carry = 0;
    } else {
      digits[position] =
          static_cast<std::int8_t>(static_cast<int>(window) - static_cast<int>(window_size));
      carry = 1;
    }
    position += width;
  }
  return digits;
}

template <std::size_t N>
const Addend& multiple_for(const std::array<Addend, N>& multiples, std::int8_t digit,
                           Addend& negative) {
  if (digit > 0) return multiples[digit / 2];
  negative = negated(multiples[-digit / 2]);
  return negative;
}

// [a]P + [b]B, walking both scalars' non-adjacent forms together from the top.
Projective double_scalar_multiple(const Bytes32& a, const Point& p, const Bytes32& b) {
  const auto a_digits = non_adjacent_form(a, kKeyWidth);
  const auto b_digits = non_adjacent_form(b, kBaseWidth);
  const auto p_multiples = odd_multiples<1 << (kKeyWidth - 2)>(p);
  const auto& b_multiples = base_multiples();

  Projective sum{small(0), small(1), small(1)};
  Addend negative;
  for (std::size_t i = 256; i-- > 0;) {
    Completed step = twice(sum);
    if (a_digits[i] != 0)
      step = plus(extended(step), multiple_for(p_multiples, a_digits[i], negative));
    if (b_digits[i] != 0)
      step = plus(extended(step), multiple_for(b_multiples, b_digits[i], negative));
    sum = projective(step);
  }
  return sum;
}

// L = 2^252 + 27742317777372353535851937790883648493, little-endian.
constexpr Bytes32 kOrder = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                            0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                            0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};

bool below_order(const Bytes32& scalar) {
  for (std::size_t i = 32; i-- > 0;) {
    if (scalar[i] != kOrder[i]) return scalar[i] < kOrder[i];
  }
  return false;
}

Point negate(const Point& p) {
  return {neg(p.x), p.y, p.z, neg(p.t)};
}

}  // namespace

bool verify_signature(const Bytes32& key, const SignatureBytes& signature,
                      std::string_view message) {
  static const bool sodium_ready = sodium_init() >= 0;
  if (!sodium_ready) return false;

  Bytes32 r_bytes;
  Bytes32 s;
  std::copy_n(signature.begin(), 32, r_bytes.begin());
  std::copy_n(signature.begin() + 32, 32, s.begin());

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

  // [S]B - [h]A, as [h](-A) + [S]B.
  return encode(double_scalar_multiple(h, negate(*a), s)) == r_bytes;
}

std::optional<Bytes32> canonical_point(const Bytes32& encoding) {
  const auto point = decode(encoding);
  if (!point) return std::nullopt;
  return encode(projective(*point));
}

}  // namespace zub::identity
