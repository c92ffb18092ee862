/*
 * Tests read_listed, which turns a hub's listing body into an address and a key. One test feeds
 * the accepted forms and expects the same Listed value from each: an object with both members in
 * either order, with white space and unknown members around them, or an array of exactly two
 * strings. The other feeds malformed, duplicated, mistyped, trailing, NUL-bearing, BOM-prefixed
 * and deeply nested bodies and expects nullopt.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hub/listed.hpp"

namespace zub::hub {
namespace {

TEST(Listed, ReadsAnObjectInAnyOrderOrAPair) {
  const Listed expected{"https://z1.zubs.test", "KEY"};
  // Taken by value, so each literal becomes a std::string. A nested object holding its own "key"
  // counts as an unknown member, not as a repeat of the outer key.
  for (const std::string body : {
           R"({"address":"https://z1.zubs.test","key":"KEY"})",
           R"({"key":"KEY","address":"https://z1.zubs.test"})",
           R"( {"name":"box","address":"https://z1.zubs.test","key":"KEY","more":{"key":1}} )",
           "[\"https://z1.zubs.test\",\"KEY\"]\n",
           // Passed-over members are read whatever number they hold.
           R"({"address":"https://z1.zubs.test","key":"KEY","a":1e999,"b":-1e999,"c":1e-999,)"
           R"("d":123456789012345678901234567890})",
       }) {
    EXPECT_EQ(read_listed(body), expected) << body;
  }
}

TEST(Listed, RefusesAnythingElse) {
  // Each refused body differs from a good one in one way: a missing or repeated member, a null or
  // numeric value, an array of the wrong length, a bare string, text after the value, a byte-order
  // mark, a NUL byte, or nesting deeper than the reader allows.
  for (const std::string& body : std::vector<std::string>{
           R"({"address":"https://z1.zubs.test"})",
           R"({"key":"KEY"})",
           R"({"address":"a","key":"KEY","key":"KEY"})",
           R"({"address":"a","address":"a","key":"KEY"})",
           R"({"address":"a","key":null})",
           R"({"address":1,"key":"KEY"})",
           R"(["a"])",
           R"(["a","KEY","c"])",
           R"(["a",1])",
           R"("a")",
           R"({"address":"a","key":"KEY"} {})",
           R"({"address":"a","key":"KEY"}x)",
           "\xEF\xBB\xBF{\"address\":\"a\",\"key\":\"KEY\"}",
           "",
           "<html></html>",
           std::string(R"({"address":"a","key":"KEY"})") + '\0',
           std::string(R"({"address":"a","key":"KEY"})") + std::string("\0{x", 3),
           std::string(R"({"address":"a","key":"KEY","x":)") + std::string(100, '[') +
               std::string(100, ']') + "}",
       }) {
    EXPECT_EQ(read_listed(body), std::nullopt) << body;
  }
}

}  // namespace
}  // namespace zub::hub
