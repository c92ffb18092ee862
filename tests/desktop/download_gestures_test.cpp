/*
 * Tests `DownloadGestures`, which lets a download claim a user gesture noted for the same URL.
 * `committed` sets the current page. `note_gesture` records a URL with a time. `take` succeeds
 * once, and only while the page passes the constructor's predicate and the gesture is younger than
 * `kDownloadGestureLifetime`. At most `kMaxDownloadGestures` gestures are kept.
 */
#include "platform/gtk/download_gestures.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zub::platform::gtk {
namespace {

bool on_the_zub(const url::Url& url) {
  return url.serialize().starts_with("https://zub.example/");
}

TEST(DownloadGestures, ADownloadTakesTheGestureOfItsNavigationInAPageTheWindowMayShow) {
  const struct {
    std::string page;
    std::string noted;
    std::string download;
    bool taken;
  } rows[] = {
      {"https://zub.example/", "https://zub.example/report", "https://zub.example/report", true},
      {"https://zub.example/", "https://other.example/f#a", "https://other.example/f", true},
      {"https://zub.example/", "https://zub.example/report", "https://zub.example/notes", false},
      {"https://other.example/", "https://zub.example/report", "https://zub.example/report", false},
      {"about:blank", "https://zub.example/report", "https://zub.example/report", false},
  };
  // The rows show that a fragment is ignored when matching, and a gesture may lead to another
  // site. A different URL, a page off the Zub or `about:blank` gives nothing.
  for (const auto& row : rows) {
    DownloadGestures gestures(on_the_zub);
    gestures.committed(row.page);
    gestures.note_gesture(row.noted);
    EXPECT_EQ(gestures.take(row.download), row.taken) << row.page << " " << row.noted;
    // A successful take uses up the gesture.
    EXPECT_FALSE(gestures.take(row.download)) << row.noted << ", taken again";
  }
}

TEST(DownloadGestures, AGestureLastsAMomentAndGoesWithItsPage) {
  const auto now = DownloadGestures::Clock::now();
  const std::string file = "https://zub.example/report";
  DownloadGestures gestures(on_the_zub);
  gestures.committed("https://zub.example/");

  gestures.note_gesture(file, now);
  // One second past the lifetime, the gesture is gone.
  EXPECT_FALSE(gestures.take(file, now + kDownloadGestureLifetime + std::chrono::seconds(1)));

  gestures.note_gesture(file, now);
  // Committing another page drops the gestures noted for the last one.
  gestures.committed("https://zub.example/next");
  EXPECT_FALSE(gestures.take(file, now));

  // Noting one gesture more than the limit drops the oldest (`0`), while `1` and the newest
  // remain.
  for (std::size_t i = 0; i <= kMaxDownloadGestures; ++i) {
    gestures.note_gesture(file + std::to_string(i), now);
  }
  EXPECT_FALSE(gestures.take(file + "0", now));
  EXPECT_TRUE(gestures.take(file + "1", now));
  EXPECT_TRUE(gestures.take(file + std::to_string(kMaxDownloadGestures), now));
}

}  // namespace
}  // namespace zub::platform::gtk
