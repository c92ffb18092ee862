/*
 * Reads a version text, dropping one leading lowercase "v" before the manifest version parser sees
 * it.
 */
#include "updates/version.hpp"

namespace zub::updates {

std::optional<Version> read_version(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  auto version = manifest::parse_version(text);
  if (!version) return std::nullopt;
  return std::move(*version);
}

}  // namespace zub::updates
