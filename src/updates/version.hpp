// Semantic versions and the order in which updates are offered.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zub::updates {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // the dot-separated identifiers after "-"
  std::vector<std::string> build;        // the dot-separated identifiers after "+"

  // A semantic version, with or without a leading "v"; nothing for any other text.
  static std::optional<Version> parse(std::string_view text);

  // Major, minor and patch; then a pre-release ranks below its release; then a version with
  // build metadata ranks above the same version without it.
  friend std::strong_ordering operator<=>(const Version& a, const Version& b);
  friend bool operator==(const Version&, const Version&) = default;

  // The canonical text, without a leading "v".
  std::string text() const;
};

}  // namespace zub::updates
