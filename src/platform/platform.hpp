// What the core asks of the desktop: windows and their web views, cookies, the tray, notifications,
// the opener, the event loop and the process. One implementation drives GTK and WebKit; another,
// in testing/, stands in for it in tests. The core holds it as the application handle.
#pragma once

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/cookie.hpp"
#include "url/url.hpp"

namespace zub::platform {

// Success, or the shell's description of the failure.
using Done = std::expected<void, std::string>;

class Platform {
 public:
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  virtual ~Platform() = default;

  // Windows by label. Every call on a window that does not exist fails.
  virtual bool has_window(std::string_view label) = 0;
  [[nodiscard]] virtual Done show_window(std::string_view label) = 0;
  [[nodiscard]] virtual Done unminimize_window(std::string_view label) = 0;
  [[nodiscard]] virtual Done focus_window(std::string_view label) = 0;
  [[nodiscard]] virtual Done hide_window(std::string_view label) = 0;
  [[nodiscard]] virtual std::expected<bool, std::string> is_window_visible(
      std::string_view label) = 0;
  // The URL the window's web view shows. Waits for the event loop: never call it there.
  [[nodiscard]] virtual std::expected<std::string, std::string> window_url(
      std::string_view label) = 0;
  // Asks the window's web view to load the URL; its navigation handler decides first.
  [[nodiscard]] virtual Done navigate(std::string_view label, const url::Url& url) = 0;

  // The cookies the window's web view holds for a URL, in the web view's order. Waits for the
  // event loop: never call it there.
  [[nodiscard]] virtual std::expected<std::vector<Cookie>, std::string> cookies(
      std::string_view label, std::string_view url) = 0;
  // Adds the cookie with all its attributes. Waits for the event loop: never call it there.
  [[nodiscard]] virtual Done set_cookie(std::string_view label, const Cookie& cookie) = 0;
  // Deletes the cookie; the request is posted and not waited for.
  [[nodiscard]] virtual Done delete_cookie(std::string_view label, const Cookie& cookie) = 0;

  // The tooltip of the tray icon with this id.
  [[nodiscard]] virtual Done set_tray_tooltip(std::string_view icon_id, std::string_view text) = 0;
  // A desktop notification, shown at once.
  [[nodiscard]] virtual Done notify(std::string_view title, std::string_view body) = 0;
  // Opens the URL with the system's default handler for it.
  [[nodiscard]] virtual Done open_outside(std::string_view url) = 0;
  // Runs the work on the event-loop thread, later.
  virtual void post(std::move_only_function<void()> work) = 0;
  // What the shell does before the process ends, without ending it: each window's state saved,
  // the tray icons and the single-instance listener let go. Runs once; exit runs it too.
  virtual void clean_up_before_exit() = 0;
  // Ends the process with the code, after clean_up_before_exit; the folders named to
  // runtime::remove_at_exit go with it.
  virtual void exit(int code) = 0;

  // The app's managed values, one per type.
  template <typename T>
  void manage(std::shared_ptr<T> value) {
    std::lock_guard lock(managed_mutex_);
    managed_.insert_or_assign(std::type_index(typeid(T)), std::move(value));
  }
  template <typename T>
  std::shared_ptr<T> managed() const {
    std::lock_guard lock(managed_mutex_);
    const auto found = managed_.find(std::type_index(typeid(T)));
    return found == managed_.end() ? nullptr : std::static_pointer_cast<T>(found->second);
  }

 private:
  mutable std::mutex managed_mutex_;
  std::map<std::type_index, std::shared_ptr<void>> managed_;
};

}  // namespace zub::platform
