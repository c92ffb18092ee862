#include <gtest/gtest.h>

#include "harness.hpp"
#include "runtime/task.hpp"
#include "shell/sign_in_cookie.hpp"

namespace zub::testing {
namespace {

using platform::Cookie;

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
  return runtime::spawn_task(harness.tasks, std::move(body)).await().value();
}

TEST(SignInCookie, TheNameMustMatchExactly) {
  Harness harness;
  harness.platform.user_sets_cookie("main", cookie("__host-zub", "a"));
  harness.platform.user_sets_cookie("main", cookie("__Host-zub ", "b"));
  harness.platform.user_sets_cookie("main", cookie("__Host-zu", "c"));
  EXPECT_EQ(
      in_task(harness,
              [&] { return shell::sign_in_cookie_value(harness.platform, "https://box.example"); }),
      std::nullopt);
  harness.platform.user_sets_cookie("main", cookie("__Host-zub", "d"));
  EXPECT_EQ(
      in_task(harness,
              [&] { return shell::sign_in_cookie_value(harness.platform, "https://box.example"); }),
      "d");
}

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
  in_task(harness, [&] {
    shell::forget_sign_in(harness.platform, "https://box.example");
    return 0;
  });
  ASSERT_EQ(harness.platform.cookies_deleted().size(), 1u);
  EXPECT_EQ(harness.platform.cookies_deleted()[0].cookie, first);
  EXPECT_TRUE(
      eventually([&] { return harness.platform.cookie_store("main") == std::vector{second}; }));
}

TEST(SignInCookie, AnEmptyValueIsAValue) {
  Harness harness;
  harness.platform.user_sets_cookie("main", cookie("__Host-zub", ""));
  EXPECT_EQ(
      in_task(harness,
              [&] { return shell::sign_in_cookie_value(harness.platform, "https://box.example"); }),
      "");
}

TEST(SignInCookie, AnAddressThatIsNoUrlHasNone) {
  Harness harness;
  harness.platform.user_sets_cookie("main", cookie("__Host-zub", "v"));
  EXPECT_EQ(in_task(harness,
                    [&] { return shell::sign_in_cookie_value(harness.platform, "box.example"); }),
            std::nullopt);
  in_task(harness, [&] {
    shell::forget_sign_in(harness.platform, "box.example");
    return 0;
  });
  EXPECT_TRUE(harness.platform.cookies_deleted().empty());
}

TEST(SignInCookie, WithoutAMainWindowThereIsNoneAndNothingToDelete) {
  Harness harness;
  harness.platform.open_window("addresses", "zub-app://localhost/");
  harness.platform.user_sets_cookie("addresses", cookie("__Host-zub", "v"));
  harness.platform.close_window("main");
  EXPECT_EQ(
      in_task(harness,
              [&] { return shell::sign_in_cookie_value(harness.platform, "https://box.example"); }),
      std::nullopt);
  in_task(harness, [&] {
    shell::forget_sign_in(harness.platform, "https://box.example");
    return 0;
  });
  EXPECT_TRUE(harness.platform.cookies_deleted().empty());
}

}  // namespace
}  // namespace zub::testing
