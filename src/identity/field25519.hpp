// Arithmetic in GF(2^255 - 19) for signature verification. Everything it handles is public, so
// nothing here runs in constant time.
#pragma once

#include <array>
#include <cstdint>

namespace zub::identity::field {

using Bytes32 = std::array<std::uint8_t, 32>;

// Five 51-bit limbs. Every operation returns limbs below 2^52, which every operation accepts;
// only to_bytes reduces fully.
struct Fe {
  std::array<std::uint64_t, 5> l{};
};

constexpr std::uint64_t kLimbMask = (std::uint64_t{1} << 51) - 1;

constexpr Fe small(std::uint64_t n) {
  return Fe{{n, 0, 0, 0, 0}};
}

// One pass of carries: limbs below 2^54 come out below 2^52. Written out limb by limb, which
// keeps the limbs in registers.
inline Fe carried(const Fe& a) {
  std::uint64_t l0 = a.l[0], l1 = a.l[1], l2 = a.l[2], l3 = a.l[3], l4 = a.l[4];
  l1 += l0 >> 51;
  l0 &= kLimbMask;
  l2 += l1 >> 51;
  l1 &= kLimbMask;
  l3 += l2 >> 51;
  l2 &= kLimbMask;
  l4 += l3 >> 51;
  l3 &= kLimbMask;
  l0 += 19 * (l4 >> 51);
  l4 &= kLimbMask;
  return Fe{{l0, l1, l2, l3, l4}};
}

inline Fe add(const Fe& a, const Fe& b) {
  return carried(
      Fe{{a.l[0] + b.l[0], a.l[1] + b.l[1], a.l[2] + b.l[2], a.l[3] + b.l[3], a.l[4] + b.l[4]}});
}

inline Fe sub(const Fe& a, const Fe& b) {
  // Adding 4p keeps every limb positive.
  constexpr std::uint64_t four_p0 = 4 * (kLimbMask - 18);
  constexpr std::uint64_t four_p = 4 * kLimbMask;
  return carried(Fe{{a.l[0] + four_p0 - b.l[0], a.l[1] + four_p - b.l[1], a.l[2] + four_p - b.l[2],
                     a.l[3] + four_p - b.l[3], a.l[4] + four_p - b.l[4]}});
}

inline Fe neg(const Fe& a) {
  return sub(small(0), a);
}

Fe mul(const Fe& a, const Fe& b);
Fe sq(const Fe& a);
// a squared n times in a row.
Fe sq_times(Fe a, int n);

Fe invert(const Fe& a);
// a^((p - 5) / 8), the power that square roots are taken with.
Fe pow_p58(const Fe& a);

// The low 255 bits, as they are: a value of p or more stands for itself modulo p.
Fe from_bytes(const Bytes32& bytes);
// The canonical encoding: fully reduced, little-endian.
Bytes32 to_bytes(const Fe& a);

inline bool equal(const Fe& a, const Fe& b) {
  return to_bytes(a) == to_bytes(b);
}
inline bool is_zero(const Fe& a) {
  return to_bytes(a) == Bytes32{};
}
inline bool is_negative(const Fe& a) {
  return to_bytes(a)[0] & 1;
}

}  // namespace zub::identity::field
