// An in-memory desktop for tests: it records every call the core makes and lets a test play the
// user (signing in sets a cookie, hiding a window, following a link). Its event loop is a thread
// of its own; calls that the real desktop answers only on its event loop abort when they are made
// from that loop, where the real one would wait for itself forever.
#pragma once

#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_call.hpp"
#include "platform/platform.hpp"
#include "platform/testing/event_loop.hpp"

namespace zub::platform::testing {

struct Navigation {
  std::string label{};
  std::string url{};
  friend bool operator==(const Navigation&, const Navigation&) = default;
};

struct Notification {
  std::string title{};
  std::string body{};
  friend bool operator==(const Notification&, const Notification&) = default;
};

struct CookieChange {
  std::string label{};
  Cookie cookie{};
  friend bool operator==(const CookieChange&, const CookieChange&) = default;
};

// What a page receives for a command call: the result's JSON text, or the rejection's value.
using Answer = std::expected<std::string, nlohmann::json>;

class TestPlatform final : public Platform {
 public:
  using NavigationHandler = std::function<bool(const url::Url&)>;
  using CommandHandler = std::function<bool(CommandCall&)>;

  // The desktop as a test sets it up.
  void open_window(std::string label, std::string url);
  void close_window(std::string_view label);
  void set_navigation_handler(std::string_view label, NavigationHandler handler);
  void add_tray_icon(std::string id);
  void set_command_handler(CommandHandler handler);

  // The user's doings.
  // A page's command call, made on the event loop; the future holds the page's answer.
  std::future<Answer> invoke(std::string name, nlohmann::json arguments);
  // Signing in on a server's page: the web view now holds the cookie.
  void user_sets_cookie(std::string_view label, Cookie cookie);
  void user_removes_cookies(std::string_view label);
  // Following a link: the window's navigation handler decides, on the event loop.
  void user_navigates(std::string_view label, const url::Url& url);
  void user_minimizes(std::string_view label);

  // What the core did.
  std::optional<std::string> shown_url(std::string_view label) const;
  bool visible(std::string_view label) const;
  bool minimized(std::string_view label) const;
  bool focused(std::string_view label) const;
  std::vector<Navigation> navigations() const;
  std::vector<std::string> tooltips(std::string_view icon_id) const;
  std::vector<Notification> notifications() const;
  std::vector<std::string> opened() const;
  std::vector<CookieChange> cookies_set() const;
  std::vector<CookieChange> cookies_deleted() const;
  std::vector<Cookie> cookie_store(std::string_view label) const;
  std::optional<int> exit_code() const;
  bool cleaned_up() const;

  // The platform.
  bool has_window(std::string_view label) override;
  Done show_window(std::string_view label) override;
  Done unminimize_window(std::string_view label) override;
  Done focus_window(std::string_view label) override;
  Done hide_window(std::string_view label) override;
  std::expected<bool, std::string> is_window_visible(std::string_view label) override;
  std::expected<std::string, std::string> window_url(std::string_view label) override;
  Done navigate(std::string_view label, const url::Url& url) override;
  std::expected<std::vector<Cookie>, std::string> cookies(std::string_view label,
                                                          std::string_view url) override;
  Done set_cookie(std::string_view label, const Cookie& cookie) override;
  Done delete_cookie(std::string_view label, const Cookie& cookie) override;
  Done set_tray_tooltip(std::string_view icon_id, std::string_view text) override;
  Done notify(std::string_view title, std::string_view body) override;
  Done open_outside(std::string_view url) override;
  void post(std::move_only_function<void()> work) override;
  void clean_up_before_exit() override;
  void exit(int code) override;

 private:
  struct Window {
    std::string url{};
    bool visible = true;
    bool minimized = false;
    bool focused = false;
    std::vector<Cookie> cookies{};
    NavigationHandler on_navigation{};
  };

  // Stops the test where the real desktop would deadlock.
  void require_off_loop(std::string_view call) const;
  // Runs the window's navigation handler on the loop and loads the URL when it allows it.
  Done load(std::string_view label, const url::Url& url);

  mutable std::mutex mutex_;
  std::map<std::string, Window, std::less<>> windows_;
  std::map<std::string, std::vector<std::string>, std::less<>> tray_icons_;
  CommandHandler on_command_;
  std::vector<Navigation> navigations_;
  std::vector<Notification> notifications_;
  std::vector<std::string> opened_;
  std::vector<CookieChange> cookies_set_;
  std::vector<CookieChange> cookies_deleted_;
  std::optional<int> exit_code_;
  bool cleaned_up_ = false;
  // Last member: its thread ends before the rest is destroyed.
  EventLoop loop_;
};

}  // namespace zub::platform::testing
