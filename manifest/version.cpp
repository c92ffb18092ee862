/*
 * Parses strict semantic-version text into its three numbers and its pre-release and build
 * identifier lists, orders versions, and writes them back as text. Parsing peels off the build
 * part at the first "+", then the pre-release part at the first "-" of what remains, and finally
 * requires exactly three dot-separated numbers. Ordering compares the numbers, then whether a
 * pre-release is present, then the pre-release identifiers, and last the build identifiers. Each
 * identifier list is compared element by element by the shared identifier rule.
 */
#include "manifest/version.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

namespace zub::manifest {
namespace {

bool digits_only(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_characters(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

bool numeric_without_leading_zero(std::string_view text) {
  return digits_only(text) && (text.size() == 1 || text[0] != '0');
}

// Always yields at least one part: "" gives [""] and "a..b" gives ["a", "", "b"], so empty
// identifiers reach the callers, which reject them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (auto at = text.find(separator); at != std::string_view::npos;
       at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Digits beyond what fits in 64 bits make from_chars report an error, so an overflowing component
// is rejected rather than wrapped.
std::optional<std::uint64_t> number(std::string_view text) {
  if (!numeric_without_leading_zero(text)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Identifiers of pre-release and build metadata: numbers compare by value and rank below
// words, words compare by their ASCII text. Build numbers may carry leading zeros, so "01" and
// "1" tie on value and fall back to their text to keep the order total.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool a_number = digits_only(a);
  const bool b_number = digits_only(b);
  if (a_number && b_number) {
    const auto significant = [](std::string_view digits) {
      const std::size_t first = digits.find_first_not_of('0');
      return first == std::string_view::npos ? std::string_view{} : digits.substr(first);
    };
    const std::string_view a_value = significant(a);
    const std::string_view b_value = significant(b);
    // With leading zeros stripped, a longer digit run is the larger number, so length decides
    // first and equal lengths compare digit by digit; "10" beats "9" because it is longer.
    if (const auto by_length = a_value.size() <=> b_value.size(); by_length != 0) return by_length;
    if (const auto by_value = a_value.compare(b_value) <=> 0; by_value != 0) return by_value;
  } else if (a_number != b_number) {
    return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifiers(const std::vector<std::string>& a,
                                         const std::vector<std::string>& b) {
  // When one list is a prefix of the other, the shorter list ranks lower, so "rc" < "rc.1".
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (const auto order = compare_identifier(a[i], b[i]); order != 0) return order;
  }
  return a.size() <=> b.size();
}

std::string joined(const std::vector<std::string>& identifiers) {
  std::string text;
  for (const auto& identifier : identifiers) {
    if (!text.empty()) text += '.';
    text += identifier;
  }
  return text;
}

}  // namespace

std::expected<Version, std::string> parse_version(std::string_view text) {
  const auto invalid = std::unexpected("\"" + std::string(text) + "\" is not a semantic version");
  Version version;
  auto core = text;
  // The build part is split off first, so a "-" inside it, as in "1.0.0+x-y", stays part of the
  // build metadata.
  if (const auto plus = core.find('+'); plus != std::string_view::npos) {
    for (const auto part : split(core.substr(plus + 1), '.')) {
      if (!identifier_characters(part)) return invalid;
      version.build.emplace_back(part);
    }
    core = core.substr(0, plus);
  }
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    for (const auto part : split(core.substr(dash + 1), '.')) {
      if (!identifier_characters(part) ||
          (digits_only(part) && !numeric_without_leading_zero(part))) {
        return invalid;
      }
      version.pre_release.emplace_back(part);
    }
    core = core.substr(0, dash);
  }
  const auto numbers = split(core, '.');
  if (numbers.size() != 3) return invalid;
  const auto major = number(numbers[0]);
  const auto minor = number(numbers[1]);
  const auto patch = number(numbers[2]);
  if (!major || !minor || !patch) return invalid;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
  if (const auto order = a.major <=> b.major; order != 0) return order;
  if (const auto order = a.minor <=> b.minor; order != 0) return order;
  if (const auto order = a.patch <=> b.patch; order != 0) return order;
  // A release ranks above any of its pre-releases whatever their identifiers: 1.0.0-rc.1 < 1.0.0.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (const auto order = compare_identifiers(a.pre_release, b.pre_release); order != 0) {
    return order;
  }
  // Build identifiers decide last, so versions that differ only there still compare unequal, in
  // line with the defaulted ==.
  return compare_identifiers(a.build, b.build);
}

std::string Version::text() const {
  std::string text =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  // For a parsed version, text() reproduces the input exactly, since parsing admits no leading
  // zeros in numbers and no empty identifiers.
  if (!pre_release.empty()) text += "-" + joined(pre_release);
  if (!build.empty()) text += "+" + joined(build);
  return text;
}

}  // namespace zub::manifest
