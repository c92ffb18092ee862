// How near an address is; also the order of preference, nearest first.
#pragma once

#include <string_view>

namespace zub::addresses {

enum class Kind { ThisComputer, LocalNetwork, PrivateNetwork, Internet };

// The JSON name of a kind ("this-computer", ...).
std::string_view kind_name(Kind kind);

}  // namespace zub::addresses
