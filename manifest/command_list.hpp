// The commands the app's own pages may call, in the order the app declares them.
#pragma once

#include <array>
#include <string_view>

namespace zub::manifest {

inline constexpr std::array<std::string_view, 8> command_list = {
    "view",        "find_zub",       "trust_zub",  "sign_in_with_hub",
    "add_address", "remove_address", "look_again", "forget_zub",
};

}  // namespace zub::manifest
