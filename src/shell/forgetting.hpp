// The sign-out before a pairing is forgotten.
#pragma once

#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace zub::shell {

// One address at a time, in list order: an address that proves the key and whose sign-in cookie
// the main window holds is signed out of; every address's cookie is deleted. The cookie's value
// goes only to an address that has just proved the key.
void sign_out_everywhere(Shell& shell, const std::string& key,
                         const std::vector<std::string>& addresses);

}  // namespace zub::shell
