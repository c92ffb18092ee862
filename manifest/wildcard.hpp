// Label patterns: "*" matches any run of characters, "?" any one; everything else itself.
#pragma once

#include <string_view>

namespace zub::manifest {

bool wildcard_match(std::string_view pattern, std::string_view text);

}  // namespace zub::manifest
