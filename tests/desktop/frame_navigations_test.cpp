#include "platform/gtk/frame_navigations.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zub::platform::gtk {
namespace {

struct Announced {
  std::string announcement;
  std::string method;
  std::string uri;
  bool taken;
};

// Only http and https navigations get a main-frame response that the window still decides.
TEST(FrameNavigations, OnlyAnHttpOrHttpsNavigationIsTaken) {
  const Announced rows[] = {
      {"GET https://example.com/a#top", "GET", "https://example.com/a", true},
      {"POST http://example.com/form", "POST", "http://example.com/form", true},
      {"POST http://example.com/form", "GET", "http://example.com/form", false},
      {"GET about:blank", "GET", "about:blank", false},
      {"GET about:srcdoc", "GET", "about:srcdoc", false},
      {"GET data:text/html,<p>x", "GET", "data:text/html,<p>x", false},
      {"GET javascript:void(0)", "GET", "javascript:void(0)", false},
  };
  for (const auto& row : rows) {
    FrameNavigations navigations;
    navigations.note(row.announcement);
    EXPECT_EQ(navigations.take(row.method, row.uri), row.taken) << row.announcement;
    EXPECT_FALSE(navigations.take(row.method, row.uri)) << row.announcement << ", taken again";
  }
}

// A click whose link the frame script cannot see counts for the one http or https navigation
// that follows it at once.
TEST(FrameNavigations, AnUnseenClickCountsForTheNavigationRightAfterIt) {
  using namespace std::chrono_literals;
  const FrameNavigations::Clock::time_point clicked{};
  struct Row {
    std::string uri;
    std::chrono::milliseconds after;
    bool taken;
  };
  const Row rows[] = {
      {"https://example.com/in-the-shadow", 50ms, true},
      {"https://example.com/much-later", kUnseenClickLasts, false},
      {"mailto:someone@example.com", 50ms, false},
  };
  for (const auto& row : rows) {
    FrameNavigations navigations;
    navigations.note(kUnseenClick, clicked);
    EXPECT_EQ(navigations.take("GET", row.uri, clicked + row.after), row.taken) << row.uri;
    EXPECT_FALSE(navigations.take("GET", row.uri, clicked + row.after)) << row.uri << ", again";
  }
  // A form sent by the click takes its own announcement, and the click with it: the user's
  // next click, in the page, is not the frame's.
  FrameNavigations navigations;
  navigations.note(kUnseenClick, clicked);
  navigations.note("POST https://example.com/form", clicked);
  EXPECT_TRUE(navigations.take("POST", "https://example.com/form", clicked + 10ms));
  EXPECT_FALSE(navigations.take("GET", "https://example.com/out", clicked + 20ms));
}

}  // namespace
}  // namespace zub::platform::gtk
