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

std::optional<std::uint64_t> number(std::string_view text) {
  if (!numeric_without_leading_zero(text)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::expected<Version, std::string> parse_version(std::string_view text) {
  const auto invalid = std::unexpected("\"" + std::string(text) + "\" is not a semantic version");
  Version version;
  auto core = text;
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

}  // namespace zub::manifest
