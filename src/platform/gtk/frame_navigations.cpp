#include "platform/gtk/frame_navigations.hpp"

#include <algorithm>
#include <optional>

#include "url/url.hpp"

namespace zub::platform::gtk {
namespace {

// "METHOD URL" of an http or https URL, without its fragment, which never reaches the server;
// WebKit and the page need not agree on it. Other schemes get no response for the main frame's
// check to stop, so none is ever let through.
std::optional<std::string> navigation_key(std::string_view method, std::string_view uri) {
  const auto url = url::Url::parse(uri);
  if (!url || (url->scheme() != "http" && url->scheme() != "https")) return std::nullopt;
  return std::string(method) + " " + url->serialize(true);
}

}  // namespace

void FrameNavigations::note(std::string_view announcement, Clock::time_point now) {
  if (announcement == kUnseenClick) {
    unseen_click_ = now;
    return;
  }
  if (announcement.size() > kMaxFrameNavigationBytes) return;
  const auto space = announcement.find(' ');
  if (space == std::string_view::npos) return;
  auto key = navigation_key(announcement.substr(0, space), announcement.substr(space + 1));
  if (!key) return;
  if (waiting_.size() == kMaxFrameNavigations) waiting_.pop_front();
  waiting_.push_back(std::move(*key));
}

bool FrameNavigations::take(std::string_view method, std::string_view uri, Clock::time_point now) {
  // An unseen click is for the first navigation after it, whichever that is.
  const bool follows_unseen_click = unseen_click_ && now - *unseen_click_ < kUnseenClickLasts;
  unseen_click_.reset();
  const auto wanted = navigation_key(method, uri);
  if (!wanted) return false;
  if (const auto found = std::ranges::find(waiting_, *wanted); found != waiting_.end()) {
    waiting_.erase(found);
    return true;
  }
  return follows_unseen_click;
}

}  // namespace zub::platform::gtk
