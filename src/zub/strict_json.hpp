// JSON read strictly for the servers' answers: exactly one value with nothing but white space
// around it, and every occurrence of an object's member kept so that a repeat can be refused.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace zub::zub {

// Objects come back as objects whose member values are arrays of the member's occurrences,
// in the order they appeared; every other value is as nlohmann reads it. Nothing when the text
// is not one JSON value.
[[nodiscard]] std::optional<nlohmann::json> read_strict_json(std::string_view text);

// The value of a member that occurs exactly once; nothing when the value is not an object, or
// the member is missing or repeated.
const nlohmann::json* sole_member(const nlohmann::json& object, std::string_view name);

}  // namespace zub::zub
