// A desktop that records what start-up, the tray and the window events ask of it.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.hpp"

namespace zub::lib::testing {

class FakeDesktop final : public platform::Desktop {
 public:
  explicit FakeDesktop(std::filesystem::path data_folder) : data_folder_(std::move(data_folder)) {}

  // What was asked, in order: "show main", "hide addresses", "exit 0", ...
  std::vector<std::string> requests() const;
  std::vector<platform::WindowSpec> windows_built() const;
  std::vector<platform::TraySpec> trays_built() const;
  void forget_requests();
  // Whether a tray host shows the tray icon; it does unless a test says otherwise.
  void set_tray_host(bool present);

  bool has_window(std::string_view label) override;
  platform::Done show_window(std::string_view label) override;
  platform::Done unminimize_window(std::string_view label) override;
  platform::Done focus_window(std::string_view label) override;
  platform::Done hide_window(std::string_view label) override;
  std::expected<bool, std::string> is_window_visible(std::string_view label) override;
  std::expected<std::string, std::string> window_url(std::string_view label) override;
  platform::Done navigate(std::string_view label, const url::Url& url) override;
  std::expected<std::vector<platform::Cookie>, std::string> cookies(std::string_view,
                                                                    std::string_view) override;
  platform::Done set_cookie(std::string_view, const platform::Cookie&) override;
  platform::Done delete_cookie(std::string_view, const platform::Cookie&) override;
  platform::Done set_tray_tooltip(std::string_view icon_id, std::string_view text) override;
  platform::Done notify(std::string_view title, std::string_view body) override;
  platform::Done open_outside(std::string_view url) override;
  void post(std::move_only_function<void()> work) override;
  void clean_up_before_exit() override;
  void exit(int code) override;

  std::string_view home() const override { return "zub-app://localhost/"; }
  std::expected<std::filesystem::path, std::string> data_folder() const override {
    return data_folder_;
  }
  platform::Done build_window(platform::WindowSpec spec) override;
  platform::Done build_tray(platform::TraySpec spec) override;
  std::optional<manifest::IconImage> default_window_icon() const override;
  std::optional<nlohmann::json> service_settings(std::string_view) const override {
    return std::nullopt;
  }
  std::string version() const override { return "0.1.2"; }
  bool has_tray_host() override;

 private:
  // Each window request is recorded; it fails for a window that does not exist.
  platform::Done window_request(std::string_view what, std::string_view label);

  std::filesystem::path data_folder_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<platform::WindowSpec> windows_;
  std::vector<platform::TraySpec> trays_;
  bool tray_host_ = true;
};

}  // namespace zub::lib::testing
