// The downloads of the app's web views: only what the user asked for with a click, saved in the
// user's download folder under a name that replaces no file, and a desktop notification of how
// each ended. WebKit writes the file into a folder of the download's own inside that folder,
// which goes with the process when it ends; the file leaves it only when it is complete.
// Event-loop thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string_view>

namespace zub::platform::gtk {

class Downloads {
 public:
  // Whether a download that the view started, of the URI, follows the user's gesture in the
  // view; that gesture is taken.
  using GestureCheck = std::function<bool(WebKitWebView* view, std::string_view uri)>;
  // Shows a desktop notification.
  using Notifier = std::function<void(std::string_view title, std::string_view body)>;

  Downloads(GestureCheck followed_gesture, Notifier notify);
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;
  ~Downloads();

  // Takes every download of the context from now on; the context outlives this object.
  void watch(WebKitWebContext* context);

  class Download;

 private:
  static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
  // The download has ended and told the user; it is dropped once its signal is over.
  void drop(WebKitDownload* download);

  GestureCheck followed_gesture_;
  Notifier notify_;
  WebKitWebContext* context_ = nullptr;
  std::map<WebKitDownload*, std::unique_ptr<Download>> running_;
  // Lives as long as this object, for the work it leaves to the event loop.
  std::shared_ptr<void> alive_ = std::make_shared<int>(0);
};

}  // namespace zub::platform::gtk
