// The percent-encode sets of the URL Standard and percent-encoding and -decoding of bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zub::url {

enum class EncodeSet : std::uint8_t {
  c0_control,
  fragment,
  query,
  special_query,
  path,
  userinfo,
  component,
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends the byte, percent-encoded ("%XX", upper-case hex) when it is in the set. Every byte
// of a multi-byte UTF-8 sequence is in every set, so encoding byte by byte is UTF-8
// percent-encoding of the code point.
void append_percent_encoded(std::string& out, char byte, EncodeSet set);
void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set);

bool is_ascii_hex_digit(char c);
// Decodes every "%XX" with two hex digits; any other "%" stays as it is.
std::string percent_decode(std::string_view input);

}  // namespace zub::url
