// The navigations the frame script announced: a link followed or a form sent in a sub-frame that
// goes to that same frame. WebKit's navigation decision does not say which frame navigates; the
// window lets a navigation that matches an announcement proceed and still checks the main
// frame's response, since a page can make its own frames announce what it likes.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace zub::platform::gtk {

// Announcements kept at most: each is for the navigation that follows it at once, and one whose
// navigation the page then stopped is never taken.
inline constexpr std::size_t kMaxFrameNavigations = 16;
// Longer announcements are dropped; their navigations follow the policy.
inline constexpr std::size_t kMaxFrameNavigationBytes = 64 * 1024;

class FrameNavigations {
 public:
  // Notes one announcement, "METHOD URL", of an http or https URL; any other is dropped. The
  // oldest goes when too many are waiting.
  void note(std::string_view announcement);
  // Whether a navigation of the method to the http or https URI was announced; that announcement
  // is taken.
  bool take(std::string_view method, std::string_view uri);
  void clear() { waiting_.clear(); }

 private:
  std::deque<std::string> waiting_;
};

}  // namespace zub::platform::gtk
