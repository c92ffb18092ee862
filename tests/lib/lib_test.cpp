/*
 * Drives the library's start-up and its window, tray, menu and second-launch handlers against a
 * FakeDesktop, which records each request as a short string, then compares those strings with what
 * each case expects. Each Lib fixture gives its test its own data folder under the temporary
 * directory, named by process id and test name, and removes it both before and after the test.
 * set_up runs setup and then clears the recorded requests, so a test sees only what its own
 * handler asked for. Most cases call set_up first; the last one skips it to see what happens when
 * no main window exists.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>
#include <variant>

#include "fake_desktop.hpp"
#include "lib/lib.hpp"
#include "shell/shell.hpp"

namespace zub::lib {
namespace {

namespace fs = std::filesystem;
using testing::FakeDesktop;
using Requests = std::vector<std::string>;

// The three requests that bringing the main window forward produces, in this order; a left tray
// click, the open and look menu items and a second launch all expect exactly these.
const Requests kShowMain{"unminimize main", "show main", "focus main"};

class Lib : public ::testing::Test {
 protected:
  // The process id and the current test's name go into the folder name, so separate test processes
  // and separate tests get separate folders.
  Lib()
      : folder_(fs::temp_directory_path() /
                ("zub-lib-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        app_(folder_) {
    // Clears anything an earlier run under the same name left behind, so setup never finds an old
    // pairing file.
    fs::remove_all(folder_);
  }
  // Members are destroyed after this body in reverse order of declaration: tasks_, then app_, then
  // folder_.
  ~Lib() override {
    // The runtime is stopped before the folder is removed, so its tasks are no longer running when
    // their data folder goes away.
    tasks_.stop();
    fs::remove_all(folder_);
  }

  // ASSERT_TRUE in a void helper returns only from this helper, not from the test; a failed setup
  // lets the calling test carry on.
  void set_up() {
    ASSERT_TRUE(setup(app_, tasks_));
    app_.forget_requests();
  }
  // Dereferences the managed Shell, so it is only usable after a setup that succeeded.
  shell::Phase phase() { return app_.managed<shell::Shell>()->state.lock()->phase; }

  fs::path folder_;
  FakeDesktop app_;
  runtime::Runtime tasks_;
};

// Setup asks for the main window before the tray, and with nothing paired it stays in the Setup
// phase and writes no pairing file.
TEST_F(Lib, SetupOpensTheMainWindowThenTheTray) {
  ASSERT_TRUE(setup(app_, tasks_));
  EXPECT_EQ(app_.requests(), (Requests{"build main", "tray zub"}));

  const auto windows = app_.windows_built();
  ASSERT_EQ(windows.size(), 1u);
  const auto& main = windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.title, "Zub");
  EXPECT_EQ(std::pair(main.inner_size.width, main.inner_size.height), std::pair(1120, 780));
  EXPECT_EQ(std::pair(main.min_inner_size.width, main.min_inner_size.height), std::pair(380, 560));
  EXPECT_EQ(
      main.init_script,
      R"(Object.defineProperty(window, "__ZUB_DESKTOP__", { value: Object.freeze({ system: "Linux" }) });)");
  EXPECT_TRUE(main.on_navigation);
  EXPECT_TRUE(main.on_new_window);

  const auto trays = app_.trays_built();
  ASSERT_EQ(trays.size(), 1u);
  const auto& tray = trays[0];
  EXPECT_EQ(tray.id, "zub");
  EXPECT_EQ(tray.tooltip, "Zub");
  EXPECT_FALSE(tray.menu_on_left_click);
  ASSERT_TRUE(tray.icon.has_value());
  EXPECT_EQ(tray.icon->size, 32u);
  // Flattens the menu into "id: text" strings, with "-" for any entry that is not a MenuItem,
  // which is how the separator shows in the expected list.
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

// A well-formed pairing file is enough for setup to restore the pairing; only its addresses are
// compared.
TEST_F(Lib, SetupTakesThePairingFromTheFile) {
  fs::create_directories(folder_);
  std::ofstream(folder_ / "zub.json")
      << R"({"key": "11qYAYKxCrfVS_7TyWQHOg7hcvPapiMlrwIaaPcHURo", "addresses": ["https://127.0.0.1:9"], "last": null})";
  ASSERT_TRUE(setup(app_, tasks_));
  const auto zub = app_.managed<shell::Shell>()->state.lock()->zub;
  ASSERT_TRUE(zub.has_value());
  EXPECT_EQ(zub->addresses, std::vector<std::string>{"https://127.0.0.1:9"});
}

// The file stops in the middle of an array, so parsing fails; the error must name the file, and no
// window, tray or managed Shell may appear.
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
  // Only a CloseRequested event whose label is exactly "main" is refused and turned into a hide;
  // labels compare case-sensitively, and a Destroyed event for main asks for nothing.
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

// The tray host is checked on each close: without one, closing main exits with code 0 instead of
// hiding, and setting it back restores hiding.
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

// Menu ids must match exactly: the item's visible text, another letter case or a trailing space
// all ask for nothing.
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

// The first click builds the addresses window without finishing inside handle_menu, so the test
// polls windows_built every 5 ms for up to 5 seconds before checking.
TEST_F(Lib, TheAddressesItemBuildsTheWindowOnceAndThenBringsItForward) {
  set_up();
  handle_menu(app_, "addresses");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (app_.windows_built().size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto windows = app_.windows_built();
  ASSERT_EQ(windows.size(), 2u);
  const auto& addresses = windows[1];
  EXPECT_EQ(addresses.label, "addresses");
  EXPECT_EQ(addresses.page, "index.html");
  EXPECT_EQ(addresses.title, "Zub's addresses");
  EXPECT_EQ(std::pair(addresses.inner_size.width, addresses.inner_size.height),
            std::pair(480, 560));
  EXPECT_EQ(std::pair(addresses.min_inner_size.width, addresses.min_inner_size.height),
            std::pair(380, 420));
  // Unlike main, the addresses window gets no init script and no navigation or new-window
  // handlers.
  EXPECT_EQ(addresses.init_script, std::nullopt);
  EXPECT_FALSE(addresses.on_navigation);
  EXPECT_FALSE(addresses.on_new_window);

  app_.forget_requests();
  // Once the window exists, the item shows and focuses it without building it again and, unlike
  // main, without an unminimize request.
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
    // Only the left button brings main forward; middle and right clicks record nothing.
    handle_tray_click(app_, platform::TrayEvent{button});
    EXPECT_EQ(app_.requests(), requests);
    app_.forget_requests();
  }
}

TEST_F(Lib, ASecondLaunchShowsTheMainWindowWhateverItsArguments) {
  set_up();
  // The arguments and working directory are ignored, and no second window is built.
  on_second_instance(app_, {"zub-desktop", "--anything", "https://example.com"}, "/tmp");
  EXPECT_EQ(app_.requests(), kShowMain);
  EXPECT_EQ(app_.windows_built().size(), 1u);
}

// Without set_up no main window exists, so neither call gets as far as a recorded request.
TEST_F(Lib, WithoutAMainWindowThereIsNothingToShow) {
  show_main_window(app_);
  handle_menu(app_, "open");
  EXPECT_EQ(app_.requests(), Requests{});
}

}  // namespace
}  // namespace zub::lib
