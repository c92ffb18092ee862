/*
 * Tests the strict JSON reader. read_json must take exactly one value with JSON white space around
 * it. It refuses NUL bytes, a byte-order mark, comments, invalid UTF-8, a name repeated within one
 * object and nesting past its depth bound, yet caps out-of-range numbers rather than failing. The
 * tests also check the max_bytes and max_depth options with their error texts, and
 * read_occurrences with sole_member, which keep every value a member name takes so that repeats
 * can be found.
 */
#include "json/strict_json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zub::json {
namespace {

struct Case {
  std::string text;
  std::optional<Json> value;  // as read_json gives it; nothing for an error
};

// depth opening brackets, then depth closing ones: nested(2) is [[]], two levels deep.
std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(ReadJson, TakesOneValueWithWhiteSpaceAroundAndNothingElse) {
  constexpr double largest = std::numeric_limits<double>::max();
  // \f is not JSON white space, so null\f fails. 0.00001e314 is 1e309, above the largest double,
  // so it caps. 20 digits of 2^64 - 1 and the int64 minimum stay exact integers, while 30 digits
  // fall back to the nearest double. An object counts as a level, so 64 arrays inside one make 65
  // and fail, while 63 arrays pass.
  const std::vector<Case> cases = {
      {"null", Json(nullptr)},
      {" \t\r\n{\"a\":[1,-2,3.5,\"x\",true]} \n", Json::parse(R"({"a":[1,-2,3.5,"x",true]})")},
      {std::string("null\0", 5), std::nullopt},
      {std::string("null\0junk", 9), std::nullopt},
      {std::string("\0null", 5), std::nullopt},
      {std::string("[\"a\0b\"]", 7), std::nullopt},
      {"null x", std::nullopt},
      {"{} {}", std::nullopt},
      {"null\f", std::nullopt},
      {"\xEF\xBB\xBFnull", std::nullopt},
      {"[1] // note", std::nullopt},
      {"/* note */ [1]", std::nullopt},
      {"[\"\xff\"]", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      // Numbers beyond a double read as the largest double of their sign; tiny ones as zero.
      {"[1e999, -1e999, 1e-999]", Json::array({largest, -largest, 0.0})},
      {"1" + std::string(400, '0'), Json(largest)},
      {"0.00001e314", Json(largest)},
      {"0.00001e-330", Json(0.0)},
      {"123456789012345678901234567890", Json(1.2345678901234568e29)},
      {"18446744073709551615", Json(18446744073709551615u)},
      {"-9223372036854775808", Json(std::numeric_limits<std::int64_t>::min())},
      {R"(["1e999"])", Json::array({"1e999"})},
      {R"(["\"1e999"])", Json::array({"\"1e999"})},
      // A capped number keeps its place, so what was not JSON stays not JSON.
      {"[01e999]", std::nullopt},
      {"[1e999e5]", std::nullopt},
      {"[1e999.5]", std::nullopt},
      {"[-1e999-1]", std::nullopt},
      {"tru1e999", std::nullopt},
      // A repeated name in one object; the same name in two objects is none.
      {R"({"a":1,"a":1})", std::nullopt},
      {R"({"a":{"b":1},"c":{"b":2}})", Json::parse(R"({"a":{"b":1},"c":{"b":2}})")},
      {R"([{"a":1},{"a":1}])", Json::parse(R"([{"a":1},{"a":1}])")},
      {nested(64), Json::parse(nested(64))},
      {nested(65), std::nullopt},
      {"{\"a\":" + nested(63) + "}", Json::parse("{\"a\":" + nested(63) + "}")},
      {"{\"a\":" + nested(64) + "}", std::nullopt},
      {nested(100000), std::nullopt},
  };
  for (const auto& [text, value] : cases) {
    const auto read = read_json(text);
    // Presence is compared first, and the test stops on a mismatch, so neither optional is
    // dereferenced when only one holds a value.
    ASSERT_EQ(read.has_value(), value.has_value()) << '"' << text.substr(0, 80) << '"';
    if (read) {
      EXPECT_EQ(*read, *value) << text.substr(0, 80);
    } else {
      // Any refusal must carry a non-empty reason.
      EXPECT_FALSE(read.error().empty()) << text.substr(0, 80);
    }
  }
}

TEST(ReadJson, KeepsToItsBounds) {
  EXPECT_TRUE(read_json("[1,2]", {.max_bytes = 5}));
  // The trailing space makes six bytes, one over max_bytes. In the same way, [[1]] is two levels
  // and [[[1]]] is three.
  EXPECT_EQ(read_json("[1,2] ", {.max_bytes = 5}).error(), "the text is longer than 5 bytes");
  EXPECT_TRUE(read_json("[[1]]", {.max_depth = 2}));
  EXPECT_EQ(read_json("[[[1]]]", {.max_depth = 2}).error(),
            "the value is nested deeper than 2 levels");
  // Offsets count from zero, so the NUL right after the 1 is at offset 1.
  EXPECT_EQ(read_json(std::string("1\0", 2)).error(), "a NUL byte at offset 1");
}

TEST(ReadOccurrences, KeepsEveryOccurrenceOfAMember) {
  // Each member maps to an array of every value it took, in order, and nested objects are
  // rewritten alike. b's {"c":[2]} becomes [{"c":[[2]]}], and 1e999 is capped, not refused.
  const auto read = read_occurrences(R"({"a":1,"b":{"c":[2]},"a":"x","d":1e999})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->at("a"), Json::parse(R"([1,"x"])"));
  EXPECT_EQ(read->at("b"), Json::parse(R"([{"c":[[2]]}])"));
  // sole_member returns the value only when the name occurred exactly once. It returns null for a
  // repeat, a missing name or something other than an object.
  EXPECT_EQ(sole_member(*read, "a"), nullptr);
  ASSERT_NE(sole_member(*read, "b"), nullptr);
  // Applied to b's rewritten object, sole_member unwraps c's single occurrence back to [2].
  EXPECT_EQ(*sole_member(*sole_member(*read, "b"), "c"), Json::parse("[2]"));
  EXPECT_EQ(sole_member(*read, "e"), nullptr);
  EXPECT_EQ(sole_member(Json::array(), "a"), nullptr);
  // The NUL and depth bounds of read_json still apply here.
  EXPECT_FALSE(read_occurrences(std::string(R"({"a":1})") + '\0'));
  EXPECT_FALSE(read_occurrences("{\"a\":" + nested(64) + "}"));
}

}  // namespace
}  // namespace zub::json
