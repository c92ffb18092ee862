// Versions as an update manifest or a package signature names them.
#pragma once

#include <optional>
#include <string_view>

#include "manifest/version.hpp"

namespace zub::updates {

using manifest::Version;

// A semantic version, with or without a leading "v"; nothing for any other text.
[[nodiscard]] std::optional<Version> read_version(std::string_view text);

}  // namespace zub::updates
