/*
 * Builds the whole line in one string, so it reaches standard error through a single fputs.
 */
#include "runtime/log.hpp"

#include <cstdio>
#include <string>

namespace zub::runtime {

void log_line(std::string_view text) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string line = "[zub] ";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      line += "\\x";
      // High nibble, then low nibble: a tab (0x09) shows as \x09 and DEL as \x7f.
      line += kHex[byte >> 4];
      line += kHex[byte & 0xf];
    } else {
      line += c;
    }
  }
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

}  // namespace zub::runtime
