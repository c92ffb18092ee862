#include "url/idna.hpp"

#include <idn2.h>
#include <unictype.h>
#include <uninorm.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

#include "url/punycode.hpp"
#include "url/utf8.hpp"

namespace zub::url {
namespace {

constexpr char32_t kZwnj = 0x200C;
constexpr char32_t kZwj = 0x200D;
constexpr std::u32string_view kAcePrefix = U"xn--";

struct Idn2Free {
  void operator()(void* p) const { idn2_free(p); }
};
struct CFree {
  void operator()(void* p) const { std::free(p); }
};

bool is_ascii(std::u32string_view s) {
  return std::all_of(s.begin(), s.end(), [](char32_t c) { return c < 0x80; });
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
}

bool starts_with_ace_prefix(std::string_view label) {
  return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

// ASCII without any "xn--" label: UTS 46 processing of such a domain is lower-casing.
bool is_plain_ascii(std::string_view domain) {
  std::size_t start = 0;
  while (true) {
    const auto dot = domain.find('.', start);
    const auto label = domain.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (starts_with_ace_prefix(label)) return false;
    if (std::any_of(label.begin(), label.end(), [](char c) { return (c & 0x80) != 0; })) {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// ß, final sigma, ZWNJ and ZWJ: nontransitional processing keeps them as they are.
bool is_deviation(char32_t c) {
  return c == 0xDF || c == 0x3C2 || c == kZwnj || c == kZwj;
}

// Reads libidn2's answer back into code points: its labels are ASCII or "xn--" Punycode.
std::u32string decode_ace_output(std::string_view text) {
  std::u32string out;
  while (true) {
    const auto dot = text.find('.');
    const auto label = text.substr(0, dot);
    if (starts_with_ace_prefix(label)) {
      const auto decoded = punycode_decode(label.substr(4));
      if (!decoded) return {};
      out += *decoded;
    } else {
      for (const char c : label) out += static_cast<unsigned char>(c);
    }
    if (dot == std::string_view::npos) return out;
    out += U'.';
    text.remove_prefix(dot + 1);
  }
}

// Appends the UTS 46 mapping of c, a non-ASCII code point other than a deviation; false when
// c is disallowed. libidn2 holds the mapping table but offers no call that only maps, so c is
// looked up alone between ASCII digits (which compose with nothing and keep libidn2's hyphen
// and leading-mark checks off it), in transitional mode, which leaves out libidn2's IDNA2008
// label tests that UTS 46 does not make.
bool append_mapping(char32_t c, std::u32string& out) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
  std::string probe = "000";
  append_utf8(probe, c);
  probe += '0';
  std::uint8_t* raw = nullptr;
  const int rc = idn2_lookup_u8(reinterpret_cast<const std::uint8_t*>(probe.c_str()), &raw,
                                IDN2_TRANSITIONAL | IDN2_NO_ALABEL_ROUNDTRIP);
  const std::unique_ptr<std::uint8_t, Idn2Free> owned(raw);
  if (rc != IDN2_OK || raw == nullptr) return false;
  const std::u32string mapped = decode_ace_output(reinterpret_cast<const char*>(raw));
  if (mapped.size() < 4 || !mapped.starts_with(U"000") || mapped.back() != U'0') return false;
  out.append(mapped, 3, mapped.size() - 4);
  return true;
}

std::u32string nfc(std::u32string_view s) {
  const std::vector<std::uint32_t> input(s.begin(), s.end());
  std::size_t length = 0;
  const std::unique_ptr<std::uint32_t, CFree> normalized(
      u32_normalize(UNINORM_NFC, input.data(), input.size(), nullptr, &length));
  if (!normalized) throw std::bad_alloc();
  return std::u32string(normalized.get(), normalized.get() + length);
}

// A code point of a decoded "xn--" label must be one that mapping leaves as it is.
bool is_valid_code_point(char32_t c) {
  if (c < 0x80) return !(c >= 'A' && c <= 'Z');
  if (is_deviation(c)) return true;
  std::u32string mapped;
  return append_mapping(c, mapped) && mapped.size() == 1 && mapped[0] == c;
}

bool is_joining_type(char32_t c, std::initializer_list<int> types) {
  const int type = uc_joining_type(c);
  return std::find(types.begin(), types.end(), type) != types.end();
}

// ZWJ and ZWNJ only after a virama, or ZWNJ between joining letters.
bool passes_joiners(std::u32string_view label) {
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] != kZwnj && label[i] != kZwj) continue;
    if (i > 0 && uc_combining_class(label[i - 1]) == UC_CCC_VR) continue;
    if (label[i] == kZwj) return false;
    std::size_t before = i;
    while (before > 0 && uc_joining_type(label[before - 1]) == UC_JOINING_TYPE_T) --before;
    if (before == 0 ||
        !is_joining_type(label[before - 1], {UC_JOINING_TYPE_L, UC_JOINING_TYPE_D})) {
      return false;
    }
    std::size_t after = i + 1;
    while (after < label.size() && uc_joining_type(label[after]) == UC_JOINING_TYPE_T) ++after;
    if (after == label.size() ||
        !is_joining_type(label[after], {UC_JOINING_TYPE_R, UC_JOINING_TYPE_D})) {
      return false;
    }
  }
  return true;
}

// The right-to-left rules, for a label that holds right-to-left characters: it starts with one,
// holds only characters fit for such a label, ends (before marks) with a letter or digit, and
// does not mix European and Arabic digits.
bool passes_bidi(std::u32string_view label) {
  const auto is_rtl = [](char32_t c) {
    const int bidi = uc_bidi_class(c);
    return bidi == UC_BIDI_R || bidi == UC_BIDI_AL || bidi == UC_BIDI_AN;
  };
  if (std::none_of(label.begin(), label.end(), is_rtl)) return true;
  const int first = uc_bidi_class(label[0]);
  if (first != UC_BIDI_R && first != UC_BIDI_AL) return false;
  bool has_en = false;
  bool has_an = false;
  int last = first;
  for (const char32_t c : label.substr(1)) {
    const int bidi = uc_bidi_class(c);
    switch (bidi) {
      case UC_BIDI_EN:
        has_en = true;
        break;
      case UC_BIDI_AN:
        has_an = true;
        break;
      case UC_BIDI_R:
      case UC_BIDI_AL:
      case UC_BIDI_ES:
      case UC_BIDI_CS:
      case UC_BIDI_ET:
      case UC_BIDI_ON:
      case UC_BIDI_BN:
      case UC_BIDI_NSM:
        break;
      default:
        return false;
    }
    if (bidi != UC_BIDI_NSM) last = bidi;
  }
  if (last != UC_BIDI_R && last != UC_BIDI_AL && last != UC_BIDI_EN && last != UC_BIDI_AN) {
    return false;
  }
  return !(has_en && has_an);
}

bool is_valid_label(std::u32string_view label, bool from_punycode) {
  if (label.empty()) return true;
  if (from_punycode) {
    if (label.starts_with(kAcePrefix) || nfc(label) != label ||
        !std::all_of(label.begin(), label.end(), is_valid_code_point)) {
      return false;
    }
  }
  if (uc_is_general_category(label[0], UC_CATEGORY_M)) return false;
  return passes_joiners(label) && passes_bidi(label);
}

std::expected<std::string, std::string> label_to_ascii(std::u32string_view label) {
  std::string ascii;
  if (label.starts_with(kAcePrefix)) {
    if (!is_ascii(label)) return std::unexpected("invalid punycode label");
    ascii.assign(label.begin(), label.end());
    const auto decoded = punycode_decode(std::string_view(ascii).substr(4));
    if (!decoded || decoded->empty() || is_ascii(*decoded)) {
      return std::unexpected("invalid punycode label");
    }
    if (!is_valid_label(*decoded, true))
      return std::unexpected("invalid international domain name");
    return ascii;
  }
  if (!is_valid_label(label, false)) return std::unexpected("invalid international domain name");
  if (is_ascii(label)) return std::string(label.begin(), label.end());
  const auto encoded = punycode_encode(label);
  if (!encoded) return std::unexpected("invalid international domain name");
  return "xn--" + *encoded;
}

}  // namespace

std::expected<std::string, std::string> domain_to_ascii(std::string_view domain) {
  if (is_plain_ascii(domain)) {
    std::string out(domain);
    std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
    return out;
  }
  std::u32string mapped;
  for (const char32_t c : decode_utf8(domain)) {
    if (c < 0x80) {
      mapped += static_cast<char32_t>(ascii_lower(static_cast<char>(c)));
    } else if (is_deviation(c)) {
      mapped += c;
    } else if (!append_mapping(c, mapped)) {
      return std::unexpected("invalid domain character");
    }
  }
  const std::u32string normalized = is_ascii(mapped) ? mapped : nfc(mapped);
  std::string out;
  std::size_t start = 0;
  while (true) {
    const auto dot = normalized.find(U'.', start);
    const auto label = std::u32string_view(normalized)
                           .substr(start, dot == std::u32string::npos ? dot : dot - start);
    auto ascii = label_to_ascii(label);
    if (!ascii) return std::unexpected(std::move(ascii.error()));
    out += *ascii;
    if (dot == std::u32string::npos) return out;
    out += '.';
    start = dot + 1;
  }
}

}  // namespace zub::url
