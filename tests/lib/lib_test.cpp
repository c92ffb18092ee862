#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <variant>

#include "fake_desktop.hpp"
#include "lib/lib.hpp"
#include "shell/shell.hpp"
#include "support/temp_folder.hpp"

namespace zub::lib {
namespace {

namespace fs = std::filesystem;
using testing::FakeDesktop;
using Requests = std::vector<std::string>;

const Requests kShowMain{"unminimize main", "show main", "focus main"};

class Lib : public ::testing::Test {
 protected:
  Lib() : app_(folder_) {}
  ~Lib() override { tasks_.stop(); }

  void set_up() {
    ASSERT_TRUE(setup(app_, tasks_));
    app_.forget_requests();
  }
  shell::Phase phase() { return app_.managed<shell::Shell>()->state.lock()->phase; }

  test_support::TempFolder temp_;
  // The app's data folder, which the app makes.
  fs::path folder_ = temp_.path() / "data";
  FakeDesktop app_;
  runtime::Runtime tasks_;
};

// A window as the app must build it.
struct WindowDescription {
  std::string label;
  std::string title;
  std::pair<int, int> inner_size;
  std::pair<int, int> min_inner_size;
  std::optional<std::string> init_script;
  // Whether the shell decides the window's navigations and new-window requests.
  bool shell_navigates;
};

const WindowDescription kMainWindow{
    "main",
    "Zub",
    {1120, 780},
    {380, 560},
    R"(Object.defineProperty(window, "__ZUB_DESKTOP__", { value: Object.freeze({ system: "Linux" }) });)",
    true};
const WindowDescription kAddressesWindowDescription{"addresses", "Zub's addresses", {480, 560},
                                                    {380, 420},  std::nullopt,      false};

void expect_window(const platform::WindowOptions& window, const WindowDescription& expected) {
  SCOPED_TRACE(expected.label);
  EXPECT_EQ(window.label, expected.label);
  EXPECT_EQ(window.page, "index.html");
  EXPECT_EQ(window.title, expected.title);
  EXPECT_EQ(std::pair(window.inner_size.width, window.inner_size.height), expected.inner_size);
  EXPECT_EQ(std::pair(window.min_inner_size.width, window.min_inner_size.height),
            expected.min_inner_size);
  EXPECT_EQ(window.init_script, expected.init_script);
  EXPECT_EQ(static_cast<bool>(window.on_navigation), expected.shell_navigates);
  EXPECT_EQ(static_cast<bool>(window.on_new_window), expected.shell_navigates);
}

TEST_F(Lib, SetupOpensTheMainWindowThenTheTray) {
  ASSERT_TRUE(setup(app_, tasks_));
  EXPECT_EQ(app_.requests(), (Requests{"build main", "tray zub"}));

  const auto windows = app_.windows_built();
  ASSERT_EQ(windows.size(), 1u);
  expect_window(windows[0], kMainWindow);

  const auto trays = app_.trays_built();
  ASSERT_EQ(trays.size(), 1u);
  const auto& tray = trays[0];
  EXPECT_EQ(tray.id, "zub");
  EXPECT_EQ(tray.tooltip, "Zub");
  EXPECT_FALSE(tray.menu_on_left_click);
  ASSERT_TRUE(tray.icon.has_value());
  EXPECT_EQ(tray.icon->size, 32u);
  std::vector<std::string> menu;
  for (const auto& entry : tray.menu) {
    if (const auto* item = std::get_if<platform::MenuItem>(&entry)) {
      menu.push_back(item->id + ": " + item->text);
    } else {
      menu.push_back("-");
    }
  }
  EXPECT_EQ(menu, (std::vector<std::string>{"open: Open Zub", "addresses: Zub's addresses\u2026",
                                            "look: Look for Zub again", "-", "quit: Quit Zub"}));

  const auto shell = app_.managed<shell::Shell>();
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->saved_path, folder_ / "zub.json");
  EXPECT_EQ(shell->home.serialize(), "zub-app://localhost/");
  EXPECT_TRUE(std::holds_alternative<shell::Setup>(phase()));
  EXPECT_FALSE(fs::exists(folder_ / "zub.json"));
}

TEST_F(Lib, SetupTakesThePairingFromTheFile) {
  fs::create_directories(folder_);
  std::ofstream(folder_ / "zub.json")
      << R"({"key": "11qYAYKxCrfVS_7TyWQHOg7hcvPapiMlrwIaaPcHURo", "addresses": ["https://127.0.0.1:9"], "last": null})";
  ASSERT_TRUE(setup(app_, tasks_));
  const auto zub = app_.managed<shell::Shell>()->state.lock()->zub;
  ASSERT_TRUE(zub.has_value());
  EXPECT_EQ(zub->addresses, std::vector<std::string>{"https://127.0.0.1:9"});
}

TEST_F(Lib, AnUnreadablePairingFileStopsSetupBeforeAnyWindow) {
  fs::create_directories(folder_);
  std::ofstream(folder_ / "zub.json") << R"({"key": "abc", "addresses": [)";
  const auto done = setup(app_, tasks_);
  ASSERT_FALSE(done);
  EXPECT_NE(done.error().find("zub.json"), std::string::npos) << done.error();
  EXPECT_EQ(app_.requests(), Requests{});
  EXPECT_EQ(app_.managed<shell::Shell>(), nullptr);
}

TEST_F(Lib, ClosingTheMainWindowHidesItAndNothingElse) {
  set_up();
  struct Case {
    const char* label;
    platform::WindowEvent::Kind kind;
    bool refused;
    Requests requests;
  };
  using Kind = platform::WindowEvent::Kind;
  for (const auto& [label, kind, refused, requests] : {
           Case{"main", Kind::CloseRequested, true, {"hide main"}},
           Case{"addresses", Kind::CloseRequested, false, {}},
           Case{"Main", Kind::CloseRequested, false, {}},
           Case{"main", Kind::Destroyed, false, {}},
       }) {
    platform::WindowEvent event{label, kind};
    handle_window_event(app_, event);
    EXPECT_EQ(event.close_refused, refused) << label;
    EXPECT_EQ(app_.requests(), requests) << label;
    app_.forget_requests();
  }
}

TEST_F(Lib, WithoutATrayHostClosingTheMainWindowQuits) {
  set_up();
  using Kind = platform::WindowEvent::Kind;
  for (const auto& [host, label, requests] : std::vector<std::tuple<bool, std::string, Requests>>{
           {false, "main", {"exit 0"}},
           {false, "addresses", {}},
           // A host that appeared later: hiding is back.
           {true, "main", {"hide main"}},
       }) {
    app_.set_tray_host(host);
    platform::WindowEvent event{label, Kind::CloseRequested};
    handle_window_event(app_, event);
    EXPECT_EQ(app_.requests(), requests) << label << " host " << host;
    app_.forget_requests();
  }
}

TEST_F(Lib, TheMenuItemsByTheirIds) {
  set_up();
  for (const auto& [id, requests] : std::vector<std::pair<std::string, Requests>>{
           {"open", kShowMain},
           {"look", kShowMain},
           {"quit", {"exit 0"}},
           {"Open Zub", {}},
           {"OPEN", {}},
           {"open ", {}},
       }) {
    handle_menu(app_, id);
    EXPECT_EQ(app_.requests(), requests) << id;
    app_.forget_requests();
  }
  // Before the first pairing, looking again changes nothing.
  EXPECT_TRUE(std::holds_alternative<shell::Setup>(phase()));
}

TEST_F(Lib, TheAddressesItemBuildsTheWindowOnceAndThenBringsItForward) {
  set_up();
  handle_menu(app_, "addresses");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (app_.windows_built().size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto windows = app_.windows_built();
  ASSERT_EQ(windows.size(), 2u);
  expect_window(windows[1], kAddressesWindowDescription);

  app_.forget_requests();
  handle_menu(app_, "addresses");
  EXPECT_EQ(app_.requests(), (Requests{"show addresses", "focus addresses"}));
}

TEST_F(Lib, OnlyALeftClickOnTheIconShowsTheMainWindow) {
  set_up();
  for (const auto& [button, requests] : std::vector<std::pair<platform::MouseButton, Requests>>{
           {platform::MouseButton::Left, kShowMain},
           {platform::MouseButton::Middle, {}},
           {platform::MouseButton::Right, {}},
       }) {
    handle_tray_click(app_, platform::TrayEvent{button});
    EXPECT_EQ(app_.requests(), requests);
    app_.forget_requests();
  }
}

TEST_F(Lib, ASecondLaunchShowsTheMainWindowWhateverItsArguments) {
  set_up();
  on_second_instance(app_, {"zub-desktop", "--anything", "https://example.com"}, "/tmp");
  EXPECT_EQ(app_.requests(), kShowMain);
  EXPECT_EQ(app_.windows_built().size(), 1u);
}

TEST_F(Lib, WithoutAMainWindowThereIsNothingToShow) {
  show_main_window(app_);
  handle_menu(app_, "open");
  EXPECT_EQ(app_.requests(), Requests{});
}

}  // namespace
}  // namespace zub::lib
