// The one reader of JSON that comes from outside or from a file: exactly one value with nothing
// but white space around it, bounded in size and nesting, and total (an error, never an
// exception). What a reader then takes from the value, and of which type, is its own business.
#pragma once

#include <cstddef>
#include <expected>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace zub::json {

using Json = nlohmann::json;

// Deeper than any document the app reads, and shallow enough that building, copying, writing
// and freeing a value stays far from the end of the stack.
inline constexpr std::size_t kMaxDepth = 64;

struct Bounds {
  std::size_t max_bytes = std::numeric_limits<std::size_t>::max();
  std::size_t max_depth = kMaxDepth;
};

// The text must be one JSON value with only space, tab, line feed and carriage return around it:
// no byte-order mark, no NUL anywhere, no comments. A number too large for a double reads as the
// largest double of its sign, so that such a number in a member that is passed over does not
// refuse the whole text; no reader takes a fraction or an exponent where it uses a number.
//
// read_json: objects as nlohmann builds them, except that a name repeated within one object is
// an error.
std::expected<Json, std::string> read_json(std::string_view text, Bounds bounds = {});

// read_occurrences: every object member's value is the array of that member's occurrences, in
// order, so that a reader can refuse a repeat of what it uses and pass over repeats of the rest.
std::expected<Json, std::string> read_occurrences(std::string_view text, Bounds bounds = {});

// For a value from read_occurrences: the member's value when the member occurs exactly once;
// nothing when the value is not an object, or the member is missing or repeated.
const Json* sole_member(const Json& object, std::string_view name);

}  // namespace zub::json
