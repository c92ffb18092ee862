#include "platform/gtk/frame_navigations.hpp"

#include <algorithm>

namespace zub::platform::gtk {
namespace {

// The fragment never reaches the server; WebKit and the page need not agree on it.
std::string_view without_fragment(std::string_view uri) {
  return uri.substr(0, uri.find('#'));
}

}  // namespace

void FrameNavigations::note(std::string_view announcement) {
  if (announcement.size() > kMaxFrameNavigationBytes) return;
  if (waiting_.size() == kMaxFrameNavigations) waiting_.pop_front();
  waiting_.emplace_back(without_fragment(announcement));
}

bool FrameNavigations::take(std::string_view method, std::string_view uri) {
  const std::string wanted = std::string(method) + " " + std::string(without_fragment(uri));
  const auto found = std::ranges::find(waiting_, wanted);
  if (found == waiting_.end()) return false;
  waiting_.erase(found);
  return true;
}

}  // namespace zub::platform::gtk
