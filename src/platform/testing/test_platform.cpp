/*
 * An in-memory Platform: windows, tray icons, the command handler and every record live under one
 * mutex. The calls the real desktop answers on its event loop (window_url, navigate, cookies,
 * set_cookie) go through loop_.run and return only after the loop thread has run them, while
 * delete_cookie and invoke post and return at once. Navigation and command handlers are copied out
 * under the lock and called without it, so they may use methods that take it. The observers return
 * copies, a snapshot at the time of the call.
 */
#include "platform/testing/test_platform.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>

#include "runtime/exit_folders.hpp"

namespace zub::platform::testing {
namespace {

// The error of every per-window call whose label names no window.
const std::string kNoWindow = "no window has that label";

// Like a browser's rule, minus the finer points: the host must equal the cookie's domain (or
// lie under a domain given with a leading dot), ports play no part, the path must start with
// the cookie's path, and an expired cookie is gone.
bool holds_for(const Cookie& cookie, const url::Url& url) {
  // A URL with no host matches no cookie.
  if (!url.host()) return false;
  const std::string host = url.host()->serialize();
  // With domain ".example.com", hosts "example.com" and "a.example.com" match but "badexample.com"
  // does not, thanks to the dot; "example.com" without the dot matches that host only.
  const bool domain_matches =
      cookie.domain == host || (cookie.domain.starts_with('.') &&
                                (host == cookie.domain.substr(1) || host.ends_with(cookie.domain)));
  if (!domain_matches || !url.path().starts_with(cookie.path)) return false;
  // No expiry means a session cookie, which is kept; one that expires exactly now is already gone.
  return !cookie.expires || *cookie.expires > std::chrono::system_clock::now();
}

bool same_slot(const Cookie& a, const Cookie& b) {
  // Name, domain and path pick a cookie's slot in the jar; its other fields may differ.
  return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

}  // namespace

void TestPlatform::open_window(std::string label, std::string url) {
  std::lock_guard lock(mutex_);
  // A reused label replaces the window whole, cookies and navigation handler included; a new
  // window starts visible, not minimised and not focused.
  windows_.insert_or_assign(std::move(label), Window{.url = std::move(url)});
}

void TestPlatform::close_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (const auto found = windows_.find(label); found != windows_.end()) windows_.erase(found);
}

void TestPlatform::set_navigation_handler(std::string_view label, NavigationHandler handler) {
  std::lock_guard lock(mutex_);
  if (const auto found = windows_.find(label); found != windows_.end()) {
    // A handler for a label with no window is dropped.
    found->second.on_navigation = std::move(handler);
  }
}

void TestPlatform::add_tray_icon(std::string id) {
  std::lock_guard lock(mutex_);
  // operator[] adds the icon with no tooltips and leaves an existing icon's history as it is.
  tray_icons_[std::move(id)];
}

void TestPlatform::set_command_handler(CommandHandler handler) {
  std::lock_guard lock(mutex_);
  on_command_ = std::move(handler);
}

std::future<Answer> TestPlatform::invoke(std::string name, nlohmann::json arguments) {
  // Shared so the posted work and both callbacks can hold the promise after invoke has returned.
  auto answer = std::make_shared<std::promise<Answer>>();
  auto future = answer->get_future();
  loop_.post([this, answer, name = std::move(name), arguments = std::move(arguments)]() mutable {
    // name is copied, not moved, because the not-found rejection below still needs it.
    CommandCall call{
        .name = name,
        .arguments = std::move(arguments),
        .resolve = [answer](std::string json) { answer->set_value(std::move(json)); },
        .reject =
            [answer](nlohmann::json value) {
              answer->set_value(std::unexpected(std::move(value)));
            },
    };
    CommandHandler handler;
    {
      std::lock_guard lock(mutex_);
      // Copied under the lock and called without it, so the handler may use the platform.
      handler = on_command_;
    }
    // With no handler, or one returning false, invoke("greet", ...) leaves the future holding the
    // rejection "Command greet not found".
    if (!handler || !handler(call)) call.reject("Command " + name + " not found");
  });
  return future;
}

void TestPlatform::user_sets_cookie(std::string_view label, Cookie cookie) {
  std::lock_guard lock(mutex_);
  const auto found = windows_.find(label);
  // A missing window has no jar, so the cookie is dropped.
  if (found == windows_.end()) return;
  auto& jar = found->second.cookies;
  const auto slot =
      std::ranges::find_if(jar, [&](const Cookie& held) { return same_slot(held, cookie); });
  // In the same slot the new cookie takes the held one's place, keeping the jar's order; otherwise
  // it goes last.
  if (slot != jar.end()) {
    *slot = std::move(cookie);
  } else {
    jar.push_back(std::move(cookie));
  }
}

void TestPlatform::user_removes_cookies(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (const auto found = windows_.find(label); found != windows_.end()) {
    // Nothing goes into cookies_deleted_, which records only the core's deletions.
    found->second.cookies.clear();
  }
}

void TestPlatform::user_navigates(std::string_view label, const url::Url& url) {
  // The user acts in a window the test built; a missing one leaves nothing to navigate.
  (void)load(label, url);
}

void TestPlatform::user_minimizes(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (const auto found = windows_.find(label); found != windows_.end()) {
    found->second.minimized = true;
    // Minimising drops focus but leaves the window visible.
    found->second.focused = false;
  }
}

std::optional<std::string> TestPlatform::shown_url(std::string_view label) const {
  std::lock_guard lock(mutex_);
  const auto found = windows_.find(label);
  if (found == windows_.end()) return std::nullopt;
  return found->second.url;
}

bool TestPlatform::visible(std::string_view label) const {
  std::lock_guard lock(mutex_);
  const auto found = windows_.find(label);
  return found != windows_.end() && found->second.visible;
}

bool TestPlatform::minimized(std::string_view label) const {
  std::lock_guard lock(mutex_);
  const auto found = windows_.find(label);
  return found != windows_.end() && found->second.minimized;
}

bool TestPlatform::focused(std::string_view label) const {
  std::lock_guard lock(mutex_);
  const auto found = windows_.find(label);
  return found != windows_.end() && found->second.focused;
}

std::vector<Navigation> TestPlatform::navigations() const {
  std::lock_guard lock(mutex_);
  return navigations_;
}

std::vector<std::string> TestPlatform::tooltips(std::string_view icon_id) const {
  std::lock_guard lock(mutex_);
  const auto found = tray_icons_.find(icon_id);
  return found == tray_icons_.end() ? std::vector<std::string>{} : found->second;
}

std::vector<Notification> TestPlatform::notifications() const {
  std::lock_guard lock(mutex_);
  return notifications_;
}

std::vector<std::string> TestPlatform::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

std::vector<CookieChange> TestPlatform::cookies_set() const {
  std::lock_guard lock(mutex_);
  return cookies_set_;
}

std::vector<CookieChange> TestPlatform::cookies_deleted() const {
  std::lock_guard lock(mutex_);
  return cookies_deleted_;
}

std::vector<Cookie> TestPlatform::cookie_store(std::string_view label) const {
  std::lock_guard lock(mutex_);
  const auto found = windows_.find(label);
  return found == windows_.end() ? std::vector<Cookie>{} : found->second.cookies;
}

std::optional<int> TestPlatform::exit_code() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

bool TestPlatform::cleaned_up() const {
  std::lock_guard lock(mutex_);
  return cleaned_up_;
}

bool TestPlatform::has_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  return windows_.contains(label);
}

Done TestPlatform::show_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  const auto found = windows_.find(label);
  if (found == windows_.end()) return std::unexpected(kNoWindow);
  // Showing, unminimising and focusing each change one flag only; hiding below also drops focus
  // but keeps the minimised flag.
  found->second.visible = true;
  return {};
}

Done TestPlatform::unminimize_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  const auto found = windows_.find(label);
  if (found == windows_.end()) return std::unexpected(kNoWindow);
  found->second.minimized = false;
  return {};
}

Done TestPlatform::focus_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  const auto found = windows_.find(label);
  if (found == windows_.end()) return std::unexpected(kNoWindow);
  found->second.focused = true;
  return {};
}

Done TestPlatform::hide_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  const auto found = windows_.find(label);
  if (found == windows_.end()) return std::unexpected(kNoWindow);
  found->second.visible = false;
  found->second.focused = false;
  return {};
}

std::expected<bool, std::string> TestPlatform::is_window_visible(std::string_view label) {
  std::lock_guard lock(mutex_);
  const auto found = windows_.find(label);
  if (found == windows_.end()) return std::unexpected(kNoWindow);
  return found->second.visible;
}

std::expected<std::string, std::string> TestPlatform::window_url(std::string_view label) {
  // On the loop thread run would only execute inline; the abort stands for the deadlock the real
  // desktop would hit there.
  require_off_loop("window_url");
  std::expected<std::string, std::string> url = std::unexpected(kNoWindow);
  // Run on the loop, the read comes after any work already posted ahead of it.
  loop_.run([&] {
    std::lock_guard lock(mutex_);
    if (const auto found = windows_.find(label); found != windows_.end()) url = found->second.url;
  });
  return url;
}

Done TestPlatform::navigate(std::string_view label, const url::Url& url) {
  return load(label, url);
}

Done TestPlatform::load(std::string_view label, const url::Url& url) {
  // done stays success unless the window is missing, even when the handler refuses and nothing
  // loads.
  Done done;
  loop_.run([&] {
    NavigationHandler handler;
    {
      std::lock_guard lock(mutex_);
      const auto found = windows_.find(label);
      if (found == windows_.end()) {
        done = std::unexpected(kNoWindow);
        return;
      }
      handler = found->second.on_navigation;
    }
    // The handler runs without the platform's lock, as the real one runs outside any of ours.
    if (handler && !handler(url)) return;
    std::lock_guard lock(mutex_);
    // Looked up again: the window may have closed while the handler ran unlocked.
    if (const auto found = windows_.find(label); found != windows_.end()) {
      found->second.url = url.serialize();
      // URL and record change under one lock, so navigations() never lists a load that shown_url
      // does not show.
      navigations_.push_back({std::string(label), url.serialize()});
    }
  });
  return done;
}

std::expected<std::vector<Cookie>, std::string> TestPlatform::cookies(std::string_view label,
                                                                      std::string_view address) {
  require_off_loop("cookies");
  // The address is parsed first, so a bad one fails with the parser's error even when the window
  // is missing.
  const auto url = url::Url::parse(address);
  if (!url) return std::unexpected(url.error());
  std::expected<std::vector<Cookie>, std::string> held = std::unexpected(kNoWindow);
  loop_.run([&] {
    std::lock_guard lock(mutex_);
    const auto found = windows_.find(label);
    if (found == windows_.end()) return;
    // A found window yields a list, empty when none of its cookies holds; only a missing window
    // leaves the error.
    held.emplace();
    for (const auto& cookie : found->second.cookies) {
      if (holds_for(cookie, *url)) held->push_back(cookie);
    }
  });
  return held;
}

Done TestPlatform::set_cookie(std::string_view label, const Cookie& cookie) {
  require_off_loop("set_cookie");
  {
    std::lock_guard lock(mutex_);
    if (!windows_.contains(label)) return std::unexpected(kNoWindow);
    // The record holds the cookie as given, max_age included, before the jar changes.
    cookies_set_.push_back({std::string(label), cookie});
  }
  Cookie stored = cookie;
  if (stored.max_age) {
    // max_age becomes an absolute expiry for holds_for: max_age 60 at time T stores expires T plus
    // 60 seconds and no max_age, and max_age 0 is gone by the next check.
    stored.expires = std::chrono::system_clock::now() + std::chrono::seconds(*stored.max_age);
    stored.max_age.reset();
  }
  // Through user_sets_cookie, so a cookie in the same slot is replaced in place.
  loop_.run([&] { user_sets_cookie(label, std::move(stored)); });
  return {};
}

Done TestPlatform::delete_cookie(std::string_view label, const Cookie& cookie) {
  {
    std::lock_guard lock(mutex_);
    if (!windows_.contains(label)) return std::unexpected(kNoWindow);
    cookies_deleted_.push_back({std::string(label), cookie});
  }
  // Copies of label and cookie, since the work runs after this call returns.
  loop_.post([this, label = std::string(label), cookie] {
    std::lock_guard lock(mutex_);
    const auto found = windows_.find(label);
    if (found == windows_.end()) return;
    auto& jar = found->second.cookies;
    // Removes the first held cookie equal to the given one as a whole, not by slot; with no equal
    // cookie the jar stays as it is.
    const auto held = std::ranges::find(jar, cookie);
    if (held != jar.end()) jar.erase(held);
  });
  return {};
}

Done TestPlatform::set_tray_tooltip(std::string_view icon_id, std::string_view text) {
  std::lock_guard lock(mutex_);
  const auto found = tray_icons_.find(icon_id);
  if (found == tray_icons_.end()) return std::unexpected("no tray icon has that id");
  // Appended, so tooltips() gives every text set on the icon, in order.
  found->second.emplace_back(text);
  return {};
}

Done TestPlatform::notify(std::string_view title, std::string_view body) {
  std::lock_guard lock(mutex_);
  notifications_.push_back({std::string(title), std::string(body)});
  return {};
}

Done TestPlatform::open_outside(std::string_view url) {
  std::lock_guard lock(mutex_);
  opened_.emplace_back(url);
  return {};
}

void TestPlatform::post(std::move_only_function<void()> work) {
  loop_.post(std::move(work));
}

void TestPlatform::clean_up_before_exit() {
  std::lock_guard lock(mutex_);
  // Only marks the clean-up; the exit folders are removed by exit alone.
  cleaned_up_ = true;
}

void TestPlatform::exit(int code) {
  std::lock_guard lock(mutex_);
  // Marks the clean-up itself, since calling clean_up_before_exit here would lock mutex_ again
  // while it is held.
  cleaned_up_ = true;
  exit_code_ = code;
  // The process goes on, but what would go with it goes as the shell has it go.
  runtime::remove_exit_folders();
}

void TestPlatform::require_off_loop(std::string_view call) const {
  if (!loop_.on_loop_thread()) return;
  std::cerr << "TestPlatform: " << call
            << " was called on the event-loop thread, where it waits for itself\n";
  // An abort, not an error value, so no test can pass beyond such a call.
  std::abort();
}

}  // namespace zub::platform::testing
