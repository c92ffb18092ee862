// The script hashes that the served security policy lists, in the form "'sha256-<base64>'".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zub::embed_assets {

std::string script_hash(std::span<const std::uint8_t> bytes);

// The text of every script element of a document that has no "src" attribute.
std::vector<std::string_view> inline_scripts(std::string_view html);

}  // namespace zub::embed_assets
