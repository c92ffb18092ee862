/*
 * Tests finding and deleting the __Host-zub sign-in cookie in the main window. Cookies are set
 * through the test platform, then sign_in_cookie, sign_in_cookie_value and forget_sign_in run
 * inside harness tasks, because they wait for the event loop; in_task awaits each one and returns
 * its value. The cases cover exact name matching, the choice between two same-named cookies,
 * values returned unchanged, addresses that are not URLs, and a missing main window.
 */
#include <gtest/gtest.h>

#include "harness.hpp"
#include "runtime/task.hpp"
#include "shell/sign_in_cookie.hpp"

namespace zub::testing {
namespace {

using platform::Cookie;

// Builds a secure, http-only cookie at path "/", for box.example unless another domain is given.
Cookie cookie(std::string name, std::string value, std::string domain = "box.example") {
  return {.name = std::move(name),
          .value = std::move(value),
          .domain = std::move(domain),
          .path = "/",
          .secure = true,
          .http_only = true};
}

// The cookie calls wait for the event loop, so they run in tasks as the app's callers do.
template <typename Body>
auto in_task(Harness& harness, Body body) {
  // Spawns the body on the harness's tasks, blocks until it ends and returns its value.
  return runtime::spawn_task(harness.tasks, std::move(body)).await().value();
}

std::optional<std::string> value_for(Harness& harness, std::string_view address) {
  return in_task(harness, [&] { return shell::sign_in_cookie_value(harness.platform, address); });
}

void forget_for(Harness& harness, std::string_view address) {
  in_task(harness, [&] {
    shell::forget_sign_in(harness.platform, address);
    return 0;
  });
}

// Letter case, a trailing space and a shorter prefix each fail to match.
TEST(SignInCookie, TheNameMustMatchExactly) {
  Harness harness;
  harness.platform.user_sets_cookie("main", cookie("__host-zub", "a"));
  harness.platform.user_sets_cookie("main", cookie("__Host-zub ", "b"));
  harness.platform.user_sets_cookie("main", cookie("__Host-zu", "c"));
  EXPECT_EQ(value_for(harness, "https://box.example"), std::nullopt);
  harness.platform.user_sets_cookie("main", cookie("__Host-zub", "d"));
  EXPECT_EQ(value_for(harness, "https://box.example"), "d");
}

// Two cookies share the name on different paths. The first set is both returned and deleted, and
// the second is left in the store.
TEST(SignInCookie, TheFirstOfTwoIsTheOneGivenAndTheOneDeleted) {
  Harness harness;
  auto first = cookie("__Host-zub", "first");
  auto second = cookie("__Host-zub", "second");
  second.path = "/x";  // another slot, so the web view keeps both
  harness.platform.user_sets_cookie("main", first);
  harness.platform.user_sets_cookie("main", second);
  EXPECT_EQ(in_task(harness,
                    [&] {
                      return shell::sign_in_cookie(harness.platform, "main", "https://box.example");
                    }),
            first);
  forget_for(harness, "https://box.example");
  ASSERT_EQ(harness.platform.cookies_deleted().size(), 1u);
  EXPECT_EQ(harness.platform.cookies_deleted()[0].cookie, first);
  EXPECT_TRUE(
      eventually([&] { return harness.platform.cookie_store("main") == std::vector{second}; }));
}

// Exactly as held: not decoded, not unquoted; an empty value is a value.
TEST(SignInCookie, TheValueIsGivenAsHeld) {
  // Each value, including the empty one, must come back unchanged.
  for (const std::string value : {"", "a%20b", "\"quoted\"", "x=y"}) {
    Harness harness;
    harness.platform.user_sets_cookie("main", cookie("__Host-zub", value));
    EXPECT_EQ(value_for(harness, "https://box.example"), value);
  }
}

// Without a scheme the address is no URL: no value is found and nothing is deleted.
TEST(SignInCookie, AnAddressThatIsNoUrlHasNone) {
  Harness harness;
  harness.platform.user_sets_cookie("main", cookie("__Host-zub", "v"));
  EXPECT_EQ(value_for(harness, "box.example"), std::nullopt);
  forget_for(harness, "box.example");
  EXPECT_TRUE(harness.platform.cookies_deleted().empty());
}

// The cookie lives only in another window; with main closed none is found and nothing is deleted.
TEST(SignInCookie, WithoutAMainWindowThereIsNoneAndNothingToDelete) {
  Harness harness;
  harness.platform.open_window("addresses", "zub-app://localhost/");
  harness.platform.user_sets_cookie("addresses", cookie("__Host-zub", "v"));
  harness.platform.close_window("main");
  EXPECT_EQ(value_for(harness, "https://box.example"), std::nullopt);
  forget_for(harness, "https://box.example");
  EXPECT_TRUE(harness.platform.cookies_deleted().empty());
}

}  // namespace
}  // namespace zub::testing
