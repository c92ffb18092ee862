// The navigations the frame script announced: a link followed or a form sent in a sub-frame that
// goes to that same frame. WebKit's navigation decision does not say which frame navigates; the
// window lets a navigation that matches an announcement proceed and still checks the main
// frame's response, since a page can make its own frames announce what it likes.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace zub::platform::gtk {

// Announcements kept at most: each is for the navigation that follows it at once, and one whose
// navigation the page then stopped is never taken.
inline constexpr std::size_t kMaxFrameNavigations = 16;
// Longer announcements are dropped; their navigations follow the policy.
inline constexpr std::size_t kMaxFrameNavigationBytes = 64 * 1024;
// What the frame script announces for a user's click in a frame whose link it cannot see: one in
// a closed shadow root, whose nodes no script outside it can reach. A navigation follows its
// click at once, or not at all.
inline constexpr std::string_view kUnseenClick = "click";
inline constexpr std::chrono::milliseconds kUnseenClickLasts{1000};

class FrameNavigations {
 public:
  using Clock = std::chrono::steady_clock;

  // Notes one announcement, "METHOD URL", of an http or https URL, or a click whose link the
  // script cannot see; any other is dropped. The oldest goes when too many are waiting.
  void note(std::string_view announcement, Clock::time_point now = Clock::now());
  // Whether a navigation of the method to the http or https URI was announced, or follows an
  // unseen click at once; that announcement is taken.
  bool take(std::string_view method, std::string_view uri, Clock::time_point now = Clock::now());
  void clear() {
    waiting_.clear();
    unseen_click_.reset();
  }

 private:
  std::deque<std::string> waiting_;
  std::optional<Clock::time_point> unseen_click_;
};

}  // namespace zub::platform::gtk
