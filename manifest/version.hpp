// Semantic versions (semver.org 2.0.0), as the package information carries its own.
#pragma once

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

  friend bool operator==(const Version&, const Version&) = default;
};

// Strict: no leading "v", no leading zeros in numbers, no empty identifiers.
std::expected<Version, std::string> parse_version(std::string_view text);

}  // namespace zub::manifest
