// The special schemes and their default ports.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zub::url {

bool is_special_scheme(std::string_view scheme);
// The default port of a special scheme; none for "file" and for every other scheme.
[[nodiscard]] std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace zub::url
