/*
 * Parses and serializes the IPv4 and IPv6 forms of a URL host. For IPv4, the text is split on dots
 * and parse_ipv4_number reads each part in decimal, octal or hex. The last part then fills every
 * byte the earlier parts leave. ends_in_number decides beforehand whether a host must be read this
 * way. For IPv6, the text is read into eight 16-bit pieces: the "::" position is recorded, the
 * pieces after it are moved to the end, and an embedded dotted IPv4 fills two pieces. The append
 * functions write the dotted form and the compressed hex form back out.
 */
#include "url/ip_address.hpp"

#include <algorithm>
#include <charconv>

namespace zub::url {
namespace {

// Clamp for the number parser: a larger value would fail every range check anyway, and clamping
// keeps value * radix + digit from overflowing 64 bits on long digit strings.
constexpr std::uint64_t kTooBig = std::uint64_t{1} << 32;

// Returns -1 for a non-digit or for a digit at or above radix, so '8' fails in octal and 'a' fails
// in decimal.
int digit_in_radix(char c, int radix) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < radix ? value : -1;
}

// The IPv4 number parser. Values of 2^32 and more are all reported as 2^32: every one of them
// is too big wherever it stands.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  // A "0x" prefix selects hex and a leading zero selects octal, so "0x7f" is 127 and "017" is 15.
  // An empty rest after the prefix gives 0, so "0x" reads as 0.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (const char c : input) {
    const int digit = digit_in_radix(c, radix);
    if (digit < 0) return std::nullopt;
    value = std::min(value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit),
                     kTooBig);
  }
  return value;
}

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool ends_in_number(std::string_view input) {
  if (input.empty()) return false;
  if (input.back() == '.') input.remove_suffix(1);
  const auto dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  // An all-digit label counts even when it is not a valid number, such as "09"; the host must then
  // parse as IPv4 and fails.
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit)) return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  // One trailing dot is dropped, so "1.2.3.4." reads as four parts. A lone "." is kept and fails
  // as two empty parts.
  if (!input.empty() && input.back() == '.' && input.size() > 1) input.remove_suffix(1);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const auto dot = input.find('.', start);
    const auto part = input.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // A fifth part fails here, before it is parsed.
    if (count == numbers.size()) return std::nullopt;
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const std::uint64_t last = numbers[count - 1];
  // The last part must be below 256^(5-count). For "127.1" (count 2) the limit is 2^24, and the
  // address is 127<<24 plus 1.
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  // at() yields '\0' past the end, so the one-byte look-ahead never reads out of range; '\0'
  // matches no character tested here.
  const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
  const auto eof = [&] { return p >= input.size(); };

  // A leading colon must begin "::". Piece 0 is then the compressed zero, and compress points at
  // piece 1.
  if (!eof() && at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++piece_index;
  }
  while (!eof()) {
    if (piece_index == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece_index;
      continue;
    }
    std::uint32_t value = 0;
    std::size_t length = 0;
    // At most four hex digits make a piece. A fifth digit leaves p on a digit, which the colon
    // check below rejects.
    while (length < 4 && !eof()) {
      const int digit = digit_in_radix(at(p), 16);
      if (digit < 0) break;
      value = value * 0x10 + static_cast<std::uint32_t>(digit);
      ++p;
      ++length;
    }
    // A dot after digits means the piece began an embedded IPv4, so p rewinds over those digits to
    // reread them as decimal.
    if (!eof() && at(p) == '.') {
      if (length == 0) return std::nullopt;
      p -= length;
      // The IPv4 part needs two pieces, so it must start at piece 6 or earlier.
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (!eof()) {
        std::optional<std::uint32_t> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (eof() || !is_ascii_digit(at(p))) return std::nullopt;
        while (!eof() && is_ascii_digit(at(p))) {
          const auto number = static_cast<std::uint32_t>(at(p) - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (!eof() && at(p) == ':') {
      ++p;
      if (eof()) return std::nullopt;
    } else if (!eof()) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  // Pieces parsed after the compression point are swapped to the end, with zeros left between. For
  // "1::2", compress is 2 and the 2 sits in piece 2; it moves to piece 7, giving 1:0:0:0:0:0:0:2.
  // Without compression, exactly eight pieces are required.
  if (compress) {
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

void append_ipv4(std::string& out, std::uint32_t address) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
}

void append_ipv6(std::string& out, const Ipv6Address& address) {
  // Find the first longest run of zero pieces longer than one.
  std::optional<std::size_t> compress;
  // Starting at 1 means a single zero piece is never compressed, and the strict comparison keeps
  // the first of two equally long runs.
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < address.size();) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < address.size() && address[end] == 0) ++end;
    if (end - i > best_length) {
      best_length = end - i;
      compress = i;
    }
    i = end;
  }
  bool ignore_zero = false;
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    // The piece before the run has already written its trailing ':', so one more ':' makes "::";
    // at index 0 both colons are written. ignore_zero then skips the rest of the run, so
    // [1,0,0,0,0,0,0,1] becomes "1::1".
    if (compress == i) {
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    char hex[4];
    // to_chars in base 16 writes lowercase digits without leading zeros, at most four for a 16-bit
    // value.
    const auto result = std::to_chars(hex, hex + sizeof hex, address[i], 16);
    out.append(hex, result.ptr);
    if (i != 7) out += ':';
  }
}

}  // namespace zub::url
