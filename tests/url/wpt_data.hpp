// The web-platform-tests URL data files that tests/data/wpt-url holds.
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace zub::url::wpt {

// The parsed file; throws std::runtime_error naming the file when it cannot be opened or read.
nlohmann::json load(std::string_view file_name);

}  // namespace zub::url::wpt
