#include <gtest/gtest.h>

#include "harness.hpp"

namespace zub::testing {
namespace {

struct ShowHomeCase {
  std::string home;
  std::string shown;
  // The window's URL afterwards.
  std::string after;
};

class ShowHome : public ::testing::TestWithParam<ShowHomeCase> {};

TEST_P(ShowHome, GoesHomeOnlyFromAnotherOrigin) {
  const auto& c = GetParam();
  Harness harness({.home = c.home, .main_url = c.shown});
  // show_home waits for the event loop, so it runs in a task as the app's callers do.
  harness.tasks.spawn([&] { shell::show_home(*harness.shell); });
  harness.tasks.stop();
  EXPECT_EQ(harness.platform.shown_url("main"), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowHome,
    ::testing::Values(
        // The app's own page at any path stays.
        ShowHomeCase{"zub-app://localhost/", "zub-app://localhost/addresses?x#y",
                     "zub-app://localhost/addresses?x#y"},
        // A server's page leaves for home at "/".
        ShowHomeCase{"zub-app://localhost/", "http://127.0.0.1:3790/inbox", "zub-app://localhost/"},
        ShowHomeCase{"zub-app://localhost/", "zub-app://otherhost/", "zub-app://localhost/"},
        // http with the port 80 written out is the same origin as without it.
        ShowHomeCase{"http://app.localhost/", "http://app.localhost:80/page",
                     "http://app.localhost:80/page"},
        ShowHomeCase{"http://app.localhost/", "https://app.localhost/", "http://app.localhost/"},
        ShowHomeCase{"http://app.localhost/", "http://app.localhost:8080/",
                     "http://app.localhost/"},
        // A URL that does not parse is not home.
        ShowHomeCase{"zub-app://localhost/", "http://[::1", "zub-app://localhost/"}));

TEST(ShowHomeWindow, WithoutAMainWindowNothingHappens) {
  Harness harness;
  harness.platform.close_window("main");
  harness.tasks.spawn([&] { shell::show_home(*harness.shell); });
  harness.tasks.stop();
  EXPECT_TRUE(harness.platform.navigations().empty());
}

}  // namespace
}  // namespace zub::testing
