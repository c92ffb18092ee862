// Semantic versions (semver.org 2.0.0): the package's own, and those that updates announce.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace zub::manifest {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // the dot-separated identifiers after "-"
  std::vector<std::string> build;        // the dot-separated identifiers after "+"

  // Major, minor and patch; then a pre-release ranks below its release; then a version with
  // build metadata ranks above the same version without it.
  friend std::strong_ordering operator<=>(const Version& a, const Version& b);
  friend bool operator==(const Version&, const Version&) = default;

  // The canonical text.
  std::string text() const;
};

// Strict: no leading "v", no leading zeros in numbers, no empty identifiers.
[[nodiscard]] std::expected<Version, std::string> parse_version(std::string_view text);

}  // namespace zub::manifest
