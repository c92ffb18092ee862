// The user's gestures that may start a download in a window. WebKit says whether a navigation
// comes from the user's gesture, but not whether a download does: a download follows the
// navigation that asked for it, under that navigation's URI (a redirect's target is asked for
// again, with the gesture it continues). So each navigation of a gesture, in the page the window
// shows or in a frame of it, is noted here, and a download is let through only when it takes
// one. Event-loop thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "platform/window_options.hpp"

namespace zub::platform::gtk {

// Gestures kept at most; the oldest goes first.
inline constexpr std::size_t kMaxDownloadGestures = 16;
// A download follows its navigation within a server's answer; a gesture kept longer could start
// one that the page asks for later by itself.
inline constexpr auto kDownloadGestureLifetime = std::chrono::seconds(30);

class DownloadGestures {
 public:
  using Clock = std::chrono::steady_clock;

  // may_show: the pages the window may show; none, every page.
  explicit DownloadGestures(UrlCheck may_show) : may_show_(std::move(may_show)) {}
  DownloadGestures(const DownloadGestures&) = delete;
  DownloadGestures& operator=(const DownloadGestures&) = delete;

  // Notes the navigation when it comes from the user's gesture.
  void note(WebKitNavigationAction* action);
  // A frame's answer to a navigation: one that WebKit shows rather than saves ends the
  // navigation's gesture, so that the page cannot ask for the same address again later to have
  // it saved by itself.
  void responded(WebKitResponsePolicyDecision* response);
  // Whether a download of the URI follows a gesture noted; that gesture is taken.
  bool take(std::string_view uri, Clock::time_point now = Clock::now());

  // Forgets the gesture for the URI, if one is noted.
  void forget(std::string_view uri);
  // The view committed to the page: the gestures of the page it left are forgotten.
  void committed(std::string_view page);
  // A navigation to the URI from the user's gesture, noted when the page committed last is one
  // the window may show.
  void note_gesture(std::string_view uri, Clock::time_point now = Clock::now());

 private:
  struct Gesture {
    std::string uri;
    Clock::time_point at;
  };

  UrlCheck may_show_;
  std::string page_;
  std::deque<Gesture> gestures_;
};

}  // namespace zub::platform::gtk
