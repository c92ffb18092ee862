/*
 * Records what the code under test asks of the desktop as short text lines, keeps the window and
 * tray specs it is asked to build, and answers every other call with success or a fixed value. One
 * mutex guards the request log, the built windows and trays, and the tray-host flag, and the
 * getters return copies, so tests may read them while other threads keep calling. Window requests
 * succeed only for labels already built. post runs its work at once on the caller's thread.
 */
#include "fake_desktop.hpp"

#include <algorithm>

namespace zub::lib::testing {

// Copies under the lock, so the caller can inspect the log while other threads keep adding to it.
std::vector<std::string> FakeDesktop::requests() const {
  std::scoped_lock lock(mutex_);
  return requests_;
}

std::vector<platform::WindowSpec> FakeDesktop::windows_built() const {
  std::scoped_lock lock(mutex_);
  return windows_;
}

std::vector<platform::TraySpec> FakeDesktop::trays_built() const {
  std::scoped_lock lock(mutex_);
  return trays_;
}

void FakeDesktop::forget_requests() {
  std::scoped_lock lock(mutex_);
  requests_.clear();
}

// The request is logged before the label is checked, so a request for an unbuilt window, such as
// "show main" when no main window exists, still appears in the log and then fails.
platform::Done FakeDesktop::window_request(std::string_view what, std::string_view label) {
  std::scoped_lock lock(mutex_);
  requests_.push_back(std::string(what) + " " + std::string(label));
  if (std::ranges::none_of(windows_, [&](const auto& spec) { return spec.label == label; })) {
    return std::unexpected("no window " + std::string(label));
  }
  return {};
}

bool FakeDesktop::has_window(std::string_view label) {
  std::scoped_lock lock(mutex_);
  return std::ranges::any_of(windows_, [&](const auto& spec) { return spec.label == label; });
}
platform::Done FakeDesktop::show_window(std::string_view label) {
  return window_request("show", label);
}
platform::Done FakeDesktop::unminimize_window(std::string_view label) {
  return window_request("unminimize", label);
}
platform::Done FakeDesktop::focus_window(std::string_view label) {
  return window_request("focus", label);
}
platform::Done FakeDesktop::hide_window(std::string_view label) {
  return window_request("hide", label);
}
std::expected<bool, std::string> FakeDesktop::is_window_visible(std::string_view label) {
  // Visible here just means built. hide_window changes nothing this reports.
  return has_window(label);
}
std::expected<std::string, std::string> FakeDesktop::window_url(std::string_view) {
  // Every label reports the value of home(), whatever was navigated to.
  return std::string(home());
}
platform::Done FakeDesktop::navigate(std::string_view label, const url::Url&) {
  // Only the verb and label are logged. The URL is not kept.
  return window_request("navigate", label);
}
std::expected<std::vector<platform::Cookie>, std::string> FakeDesktop::cookies(std::string_view,
                                                                               std::string_view) {
  return std::vector<platform::Cookie>{};
}
platform::Done FakeDesktop::set_cookie(std::string_view, const platform::Cookie&) {
  return {};
}
platform::Done FakeDesktop::delete_cookie(std::string_view, const platform::Cookie&) {
  return {};
}
platform::Done FakeDesktop::set_tray_tooltip(std::string_view icon_id, std::string_view text) {
  std::scoped_lock lock(mutex_);
  requests_.push_back("tooltip " + std::string(icon_id) + " " + std::string(text));
  return {};
}
platform::Done FakeDesktop::notify(std::string_view, std::string_view) {
  return {};
}
platform::Done FakeDesktop::open_outside(std::string_view) {
  return {};
}
void FakeDesktop::post(std::move_only_function<void()> work) {
  // Runs the work inline, before returning, without taking the lock, so the work may call back
  // into this object and its effects are visible as soon as post returns.
  work();
}
void FakeDesktop::set_tray_host(bool present) {
  std::scoped_lock lock(mutex_);
  tray_host_ = present;
}
bool FakeDesktop::has_tray_host() {
  std::scoped_lock lock(mutex_);
  return tray_host_;
}
void FakeDesktop::clean_up_before_exit() {
  std::scoped_lock lock(mutex_);
  requests_.push_back("clean up");
}
void FakeDesktop::exit(int code) {
  std::scoped_lock lock(mutex_);
  // Only logged, as "exit" and the code, so the test process keeps running.
  requests_.push_back("exit " + std::to_string(code));
}

// A repeated label is refused before anything is logged or kept. Otherwise the build is logged and
// the spec stored, and window requests check against the stored specs.
platform::Done FakeDesktop::build_window(platform::WindowSpec spec) {
  std::scoped_lock lock(mutex_);
  if (std::ranges::any_of(windows_, [&](const auto& built) { return built.label == spec.label; })) {
    return std::unexpected("a window labelled " + spec.label + " exists already");
  }
  requests_.push_back("build " + spec.label);
  windows_.push_back(std::move(spec));
  return {};
}

// Trays are logged and kept with no check for repeated ids.
platform::Done FakeDesktop::build_tray(platform::TraySpec spec) {
  std::scoped_lock lock(mutex_);
  requests_.push_back("tray " + spec.id);
  trays_.push_back(std::move(spec));
  return {};
}

std::optional<manifest::IconImage> FakeDesktop::default_window_icon() const {
  return manifest::default_window_icon();
}

}  // namespace zub::lib::testing
