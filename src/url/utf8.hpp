// UTF-8 decoding with the replacement behaviour of the WHATWG Encoding Standard's decoder.
#pragma once

#include <string>
#include <string_view>

namespace zub::url {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Calls emit(code point, is_error) for each code point of input; every invalid or truncated
// sequence yields one U+FFFD with is_error set, the way a browser's decoder reads it.
template <typename Emit>
void decode_utf8_each(std::string_view input, Emit emit) {
  char32_t code_point = 0;
  int bytes_needed = 0;
  int bytes_seen = 0;
  unsigned lower = 0x80;
  unsigned upper = 0xBF;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const unsigned byte = static_cast<unsigned char>(input[i]);
    if (bytes_needed == 0) {
      if (byte < 0x80) {
        emit(static_cast<char32_t>(byte), false);
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        bytes_needed = 1;
        code_point = byte & 0x1F;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        if (byte == 0xE0) lower = 0xA0;
        if (byte == 0xED) upper = 0x9F;
        bytes_needed = 2;
        code_point = byte & 0x0F;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        if (byte == 0xF0) lower = 0x90;
        if (byte == 0xF4) upper = 0x8F;
        bytes_needed = 3;
        code_point = byte & 0x07;
      } else {
        emit(kReplacementCharacter, true);
      }
      continue;
    }
    if (byte < lower || byte > upper) {
      // The sequence ends early: report it and read this byte again as a new start.
      code_point = 0;
      bytes_needed = 0;
      bytes_seen = 0;
      lower = 0x80;
      upper = 0xBF;
      emit(kReplacementCharacter, true);
      --i;
      continue;
    }
    lower = 0x80;
    upper = 0xBF;
    code_point = (code_point << 6) | (byte & 0x3F);
    if (++bytes_seen == bytes_needed) {
      emit(code_point, false);
      code_point = 0;
      bytes_needed = 0;
      bytes_seen = 0;
    }
  }
  if (bytes_needed != 0) emit(kReplacementCharacter, true);
}

void append_utf8(std::string& out, char32_t code_point);

// Returns input itself when it is valid UTF-8; otherwise fills storage with a copy in which
// each invalid sequence is replaced by U+FFFD and returns a view of it.
std::string_view repair_utf8(std::string_view input, std::string& storage);

// Decodes UTF-8; invalid sequences become U+FFFD.
std::u32string decode_utf8(std::string_view input);

}  // namespace zub::url
