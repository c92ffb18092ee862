// The compact JSON the pages receive: members in the order of the types' fields, an empty
// optional written as null, variant names in kebab-case.
#pragma once

#include <string>

#include "shell/view.hpp"

namespace zub::shell {

std::string to_json_text(const View& view);
std::string to_json_text(const Found& found);

}  // namespace zub::shell
