/*
 * Keeps a bounded, time-limited list of URIs from the user's gesture navigations, and allows a
 * download only by consuming a matching entry. note and note_gesture add entries while the
 * committed page is one the window may show. responded removes an entry whose answer WebKit will
 * display, and committed clears every entry when the page changes. take drops expired entries
 * before it looks for a match. URIs are always compared without their fragment.
 */
#include "platform/gtk/download_gestures.hpp"

#include <algorithm>
#include <string>

#include "platform/gtk/glib_ptr.hpp"

namespace zub::platform::gtk {
namespace {

// A fragment never reaches the server, and WebKit need not keep it in the download's request.
std::string_view without_fragment(std::string_view uri) {
  // With no '#', find gives npos and substr keeps the whole URI.
  return uri.substr(0, uri.find('#'));
}

// What WebKit saves rather than shows: an answer whose Content-Disposition is "attachment".
bool is_attachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
  char* disposition = nullptr;
  GHashTable* parameters = nullptr;
  // No response or no headers means no attachment, so the gesture is forgotten.
  if (!headers ||
      !soup_message_headers_get_content_disposition(headers, &disposition, &parameters)) {
    return false;
  }
  // Chars takes ownership of the disposition string; the parameter table is destroyed because only
  // the type matters. The comparison ignores case, so "Attachment" counts.
  const Chars type(disposition);
  g_hash_table_destroy(parameters);
  return g_ascii_strcasecmp(type.get(), "attachment") == 0;
}

}  // namespace

void DownloadGestures::note(WebKitNavigationAction* action) {
  if (!webkit_navigation_action_is_user_gesture(action)) return;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri) note_gesture(uri);
}

void DownloadGestures::responded(WebKitResponsePolicyDecision* response) {
  const char* uri =
      webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
  // An attachment keeps its gesture, so the download that follows can take it.
  if (uri && !is_attachment(webkit_response_policy_decision_get_response(response))) forget(uri);
}

void DownloadGestures::forget(std::string_view uri) {
  std::erase_if(gestures_,
                [&](const Gesture& gesture) { return gesture.uri == without_fragment(uri); });
}

void DownloadGestures::committed(std::string_view page) {
  page_ = page;
  gestures_.clear();
}

void DownloadGestures::note_gesture(std::string_view uri, Clock::time_point now) {
  // An empty check lets every page note gestures; a committed page that does not parse notes none.
  if (may_show_) {
    const auto page = url::Url::parse(page_);
    if (!page || !may_show_(*page)) return;
  }
  // At 16 entries the oldest is dropped to make room.
  if (gestures_.size() == kMaxDownloadGestures) gestures_.pop_front();
  gestures_.push_back({std::string(without_fragment(uri)), now});
}

bool DownloadGestures::take(std::string_view uri, Clock::time_point now) {
  std::erase_if(gestures_, [&](const Gesture& gesture) {
    // Expired entries go before the lookup: a gesture at 0 s does not cover a download at 31 s.
    return now - gesture.at > kDownloadGestureLifetime;
  });
  const auto found = std::ranges::find(gestures_, without_fragment(uri), &Gesture::uri);
  if (found == gestures_.end()) return false;
  // The entry is erased, so one gesture allows at most one download.
  gestures_.erase(found);
  return true;
}

}  // namespace zub::platform::gtk
