/*
 * Encodes code points as UTF-8 and uses the header's decoder to repair or decode whole strings.
 * repair_utf8 returns the input view itself when it is all ASCII or decodes without error. Only
 * otherwise does it rebuild storage, so its result may point into storage and is valid only as
 * long as storage is.
 */
#include "url/utf8.hpp"

#include <algorithm>

namespace zub::url {

// Chooses 1 to 4 bytes by the code point's range; U+00FC gives 0xC3 0xBC.
void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

std::string_view repair_utf8(std::string_view input, std::string& storage) {
  if (std::all_of(input.begin(), input.end(), [](char c) { return (c & 0x80) == 0; })) {
    return input;
  }
  bool valid = true;
  // This pass only checks; the copy is built only when it finds an error.
  decode_utf8_each(input, [&](char32_t, bool is_error) { valid = valid && !is_error; });
  if (valid) return input;
  storage.clear();
  storage.reserve(input.size() + 8);
  decode_utf8_each(input, [&](char32_t code_point, bool) { append_utf8(storage, code_point); });
  return storage;
}

std::u32string decode_utf8(std::string_view input) {
  std::u32string out;
  out.reserve(input.size());
  decode_utf8_each(input, [&](char32_t code_point, bool) { out += code_point; });
  return out;
}

}  // namespace zub::url
