/*
 * Converts between a label's code points and its Punycode text, the part that follows "xn--".
 * Decoding copies the basic code points before the last '-' and then reads variable-length base-36
 * integers, each giving one code point and where to insert it. Encoding writes the ASCII code
 * points first, then for each larger code point in rising order writes the distance from the
 * previous insertion as such an integer. Both sides share threshold and adapt, so the bias changes
 * the same way on both and one side's output reads back on the other. Sums and products that could
 * pass the uint32 maximum are checked first, and such input fails with nullopt.
 */
#include "url/punycode.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zub::url {
namespace {

// Punycode's fixed parameters; the encoder and the decoder must use the same values.
constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 0x80;
constexpr std::uint32_t kMaxInt = std::numeric_limits<std::uint32_t>::max();
// Both directions are quadratic; real labels are far shorter than these bounds.
constexpr std::size_t kMaxDecodeInput = 2000;
constexpr std::size_t kMaxEncodeInput = 3854;

// Recomputes the bias after each code point. Delta is divided by 700 the first time and by 2 after
// that, grown by its share per code point, then divided by 35 until small, with k gaining 36 per
// division. Example: delta 745, 6 points, first time gives 745/700 = 1, then 1 + 1/6 = 1, then
// 36·1/(1+38) = 0.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t num_points, bool first_time) {
  delta = first_time ? delta / kDamp : delta / 2;
  delta += delta / num_points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (((kBase - kTMin + 1) * delta) / (delta + kSkew));
}

// Clamps a digit's threshold to 1..26. With bias 72, k 36 and k 72 both give 1 and k 108 gives 26.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  if (k <= bias) return kTMin;
  if (k >= bias + kTMax) return kTMax;
  return k - bias;
}

// Upper- and lower-case letters both read as 0 to 25 and digits as 26 to 35; '-' is no digit.
std::optional<std::uint32_t> digit_value(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a');
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0' + 26);
  return std::nullopt;
}

// Digits are always written in lower case.
char digit_char(std::uint32_t digit) {
  return static_cast<char>(digit < 26 ? 'a' + digit : '0' + (digit - 26));
}

}  // namespace

std::optional<std::u32string> punycode_decode(std::string_view input) {
  if (input.size() > kMaxDecodeInput) return std::nullopt;
  std::u32string output;
  std::size_t in = 0;
  // Only the last '-' separates, so earlier ones stay basic code points; a byte of 0x80 or more
  // before it fails the decode.
  if (const auto delimiter = input.rfind('-'); delimiter != std::string_view::npos) {
    for (std::size_t j = 0; j < delimiter; ++j) {
      const auto c = static_cast<unsigned char>(input[j]);
      if (c >= 0x80) return std::nullopt;
      output += static_cast<char32_t>(c);
    }
    // When '-' is the first byte, in stays 0, so it is read as a digit and decoding fails.
    if (delimiter > 0) in = delimiter + 1;
  }
  std::uint32_t n = kInitialN;
  std::uint32_t i = 0;
  std::uint32_t bias = kInitialBias;
  while (in < input.size()) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (in >= input.size()) return std::nullopt;
      const auto digit = digit_value(input[in++]);
      // Refuses a digit whose weighted value would carry i past the uint32 maximum.
      if (!digit || *digit > (kMaxInt - i) / w) return std::nullopt;
      i += *digit * w;
      const std::uint32_t t = threshold(k, bias);
      if (*digit < t) break;
      if (w > kMaxInt / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    // Example "bcher-kva": output starts as "bcher". k, v, a read 10, 21, 0 with w 1, 35, 1225, so
    // i = 10 + 21·35 = 745. With length 6, n = 128 + 745/6 = 252 (ü) goes to position 745 % 6 = 1,
    // giving "bücher".
    const auto length = static_cast<std::uint32_t>(output.size() + 1);
    bias = adapt(i - old_i, length, old_i == 0);
    if (i / length > kMaxInt - n) return std::nullopt;
    n += i / length;
    i %= length;
    if (n > 0x10FFFF) return std::nullopt;
    output.insert(output.begin() + i, static_cast<char32_t>(n));
    // The next insertion position counts from just after this one.
    ++i;
  }
  return output;
}

std::optional<std::string> punycode_encode(std::u32string_view input) {
  if (input.size() > kMaxEncodeInput) return std::nullopt;
  std::string output;
  for (const char32_t c : input) {
    if (c < 0x80) output += static_cast<char>(c);
  }
  const auto basic_count = static_cast<std::uint32_t>(output.size());
  std::uint32_t handled = basic_count;
  if (basic_count > 0) output += '-';
  std::uint32_t n = kInitialN;
  std::uint32_t delta = 0;
  std::uint32_t bias = kInitialBias;
  while (handled < input.size()) {
    std::uint32_t m = kMaxInt;
    for (const char32_t c : input) {
      if (c >= n) m = std::min<std::uint32_t>(m, c);
    }
    // Passing from n to m adds (m − n)·(handled + 1) to delta; this is refused when it would
    // overflow.
    if (m - n > (kMaxInt - delta) / (handled + 1)) return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (const char32_t c : input) {
      // Each smaller code point adds one to delta; a wrap to 0 means overflow.
      if (c < n && ++delta == 0) return std::nullopt;
      if (c != n) continue;
      std::uint32_t q = delta;
      // For "bücher", delta is 745 at ü and is written as k, v, a, the reverse of the decoding
      // example.
      for (std::uint32_t k = kBase;; k += kBase) {
        const std::uint32_t t = threshold(k, bias);
        if (q < t) break;
        output += digit_char(t + (q - t) % (kBase - t));
        q = (q - t) / (kBase - t);
      }
      output += digit_char(q);
      bias = adapt(delta, handled + 1, handled == basic_count);
      delta = 0;
      ++handled;
    }
    // Steps past m so the next round looks for a larger code point.
    ++delta;
    ++n;
  }
  return output;
}

}  // namespace zub::url
