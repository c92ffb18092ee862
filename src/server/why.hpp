// Why an address was passed over.
#pragma once

#include <string_view>

namespace zub::server {

enum class Why { Silent, NotZub, AnotherZub, Plain };

// The JSON name ("silent", "not-zub", "another-zub", "plain").
std::string_view why_name(Why why);

}  // namespace zub::server
