/*
 * Percent-encodes bytes by the URL Standard's encode sets and decodes %XX escapes. A compile-time
 * table holds one bit per EncodeSet for every byte, so a membership test is a single lookup. The
 * append functions consult the table and write either the byte itself or an uppercase escape;
 * percent_decode reverses the escapes.
 */
#include "url/percent_encoding.hpp"

#include <array>

namespace zub::url {
namespace {

// The enum value is the bit position, so every EncodeSet value must stay below 8 to fit the byte.
constexpr std::uint8_t bit(EncodeSet set) {
  return std::uint8_t{1} << static_cast<int>(set);
}

constexpr bool in_any(unsigned char byte, std::string_view chars) {
  return chars.find(static_cast<char>(byte)) != std::string_view::npos;
}

// Each set is the one before it plus a few more bytes, as the standard defines them.
constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    // Bytes above 0x7E (DEL and every non-ASCII byte) count as controls, so a UTF-8 character is
    // encoded byte by byte: "é" (C3 A9) becomes "%C3%A9".
    const bool c0_control = byte < 0x20 || byte > 0x7E;
    const bool fragment = c0_control || in_any(byte, " \"<>`");
    const bool query = c0_control || in_any(byte, " \"#<>");
    const bool special_query = query || byte == '\'';
    const bool path = query || in_any(byte, "?^`{}");
    const bool userinfo = path || in_any(byte, "/:;=@[\\]|");
    const bool component = userinfo || in_any(byte, "$%&+,");
    table[b] = static_cast<std::uint8_t>(
        (c0_control ? bit(EncodeSet::c0_control) : 0) | (fragment ? bit(EncodeSet::fragment) : 0) |
        (query ? bit(EncodeSet::query) : 0) | (special_query ? bit(EncodeSet::special_query) : 0) |
        (path ? bit(EncodeSet::path) : 0) | (userinfo ? bit(EncodeSet::userinfo) : 0) |
        (component ? bit(EncodeSet::component) : 0));
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kTable = make_table();

// Called only after is_ascii_hex_digit has checked c, so the last line sees only 'A' to 'F'.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
  return (kTable[byte] & bit(set)) != 0;
}

void append_percent_encoded(std::string& out, char byte, EncodeSet set) {
  const auto b = static_cast<unsigned char>(byte);
  if (!in_encode_set(b, set)) {
    out += byte;
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  // The high nibble comes first, so a space (0x20) becomes "%20".
  const char encoded[3] = {'%', kHex[b >> 4], kHex[b & 0x0F]};
  out.append(encoded, 3);
}

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  for (const char byte : bytes) append_percent_encoded(out, byte, set);
}

bool is_ascii_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // Incomplete or non-hex escapes such as "%4" or "%zz" are copied unchanged, while "%41"
    // becomes "A".
    if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
        is_ascii_hex_digit(input[i + 2])) {
      out += static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2]));
      i += 2;
    } else {
      out += input[i];
    }
  }
  return out;
}

}  // namespace zub::url
