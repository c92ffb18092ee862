// When the update task looks and when it installs: later looks wait for the main window to be
// out of sight; failed looks write their line and the task goes on. Durations are short here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "update_fixture.hpp"

namespace zub::updates::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::SizeIs;
using ::testing::StartsWith;

// The desktop of the fixture, except that asking whether a window is visible fails, as the real
// one may.
class UnansweringDesktop final : public platform::Platform {
 public:
  explicit UnansweringDesktop(platform::Platform& desktop) : desktop_(desktop) {}
  int questions() const { return questions_; }

  std::expected<bool, std::string> is_window_visible(std::string_view) override {
    ++questions_;
    return std::unexpected("the window cannot be asked");
  }
  bool has_window(std::string_view label) override { return desktop_.has_window(label); }
  platform::Done show_window(std::string_view label) override {
    return desktop_.show_window(label);
  }
  platform::Done unminimize_window(std::string_view label) override {
    return desktop_.unminimize_window(label);
  }
  platform::Done focus_window(std::string_view label) override {
    return desktop_.focus_window(label);
  }
  platform::Done hide_window(std::string_view label) override {
    return desktop_.hide_window(label);
  }
  std::expected<std::string, std::string> window_url(std::string_view label) override {
    return desktop_.window_url(label);
  }
  platform::Done navigate(std::string_view label, const url::Url& url) override {
    return desktop_.navigate(label, url);
  }
  std::expected<std::vector<platform::Cookie>, std::string> cookies(std::string_view label,
                                                                    std::string_view url) override {
    return desktop_.cookies(label, url);
  }
  platform::Done set_cookie(std::string_view label, const platform::Cookie& cookie) override {
    return desktop_.set_cookie(label, cookie);
  }
  platform::Done delete_cookie(std::string_view label, const platform::Cookie& cookie) override {
    return desktop_.delete_cookie(label, cookie);
  }
  platform::Done set_tray_tooltip(std::string_view icon_id, std::string_view text) override {
    return desktop_.set_tray_tooltip(icon_id, text);
  }
  platform::Done notify(std::string_view title, std::string_view body) override {
    return desktop_.notify(title, body);
  }
  platform::Done open_outside(std::string_view url) override { return desktop_.open_outside(url); }
  void post(std::move_only_function<void()> work) override { desktop_.post(std::move(work)); }
  void clean_up_before_exit() override { desktop_.clean_up_before_exit(); }
  void exit(int code) override { desktop_.exit(code); }

 private:
  platform::Platform& desktop_;
  std::atomic<int> questions_{0};
};

class UpdateTask : public UpdateFixture {
 public:
  using Look = std::future<std::expected<void, std::string>>;

  // A later look, on a thread of its own, testing the window every window_check.
  Look later_look(platform::Platform& desktop, runtime::Clock::duration window_check) {
    return std::async(std::launch::async, [this, &desktop, window_check] {
      return update_once(desktop, runtime_, settings(), false, window_check);
    });
  }
  Look later_look() { return later_look(app_, 20ms); }

  // Waits a while for the look to end, then stops the runtime: a look still waiting for the
  // window ends too, and the test fails rather than hangs.
  bool ended(Look& look) {
    const bool ready = look.wait_for(10s) == std::future_status::ready;
    runtime_.stop();
    return ready;
  }

  // Waits a while for the package to have been downloaded count times.
  void wait_for_downloads(int count) const {
    for (int i = 0; i < 1000 && server_->requests(kPackagePath) < count; ++i) {
      std::this_thread::sleep_for(10ms);
    }
  }
};

TEST_F(UpdateTask, ALaterLookDownloadsAtOnceAndInstallsOnceTheWindowIsHidden) {
  offer("0.2.0", installer());
  auto look = later_look();

  wait_for_downloads(1);
  ASSERT_EQ(server_->requests(kPackagePath), 1);
  // Several window tests pass while the window is on screen; nothing is installed meanwhile.
  EXPECT_EQ(look.wait_for(200ms), std::future_status::timeout);
  EXPECT_FALSE(installer_ran());
  EXPECT_FALSE(app_.exit_code());
  EXPECT_THAT(stderr_lines(0), SizeIs(0));

  ASSERT_TRUE(app_.hide_window("main"));  // closing the main window hides it
  ASSERT_TRUE(ended(look));
  EXPECT_TRUE(look.get());
  EXPECT_EQ(app_.exit_code(), 0);
  EXPECT_TRUE(installer_run());
  EXPECT_THAT(stderr_lines(1), ElementsAre("[zub] installing version 0.2.0"));
  EXPECT_EQ(server_->requests(kPackagePath), 1);
}

TEST_F(UpdateTask, ALaterLookWithoutAMainWindowInstallsAtOnce) {
  offer("0.2.0", installer());
  app_.close_window("main");
  auto look = later_look();

  ASSERT_TRUE(ended(look));
  EXPECT_TRUE(look.get());
  EXPECT_EQ(app_.exit_code(), 0);
  EXPECT_TRUE(installer_run());
}

TEST_F(UpdateTask, ALaterLookWhoseWindowCannotBeAskedInstallsAtOnce) {
  offer("0.2.0", installer());
  ASSERT_TRUE(app_.visible("main"));
  UnansweringDesktop desktop(app_);

  // A window test of an hour: only an install that does not wait ends the look in time.
  auto look = later_look(desktop, 1h);
  ASSERT_TRUE(ended(look));
  EXPECT_TRUE(look.get());
  EXPECT_EQ(desktop.questions(), 1);
  EXPECT_EQ(app_.exit_code(), 0);
  EXPECT_TRUE(installer_run());
  EXPECT_THAT(stderr_lines(1), ElementsAre("[zub] installing version 0.2.0"));
}

TEST_F(UpdateTask, EachFailedLookWritesItsLineAndTheTaskGoesOn) {
  server_->put(kManifestPath, 503, "busy");
  start_task(settings(), {.first_look = 0s, .between_looks = 50ms, .window_check = 10ms});

  const auto lines = stderr_lines(3);
  ASSERT_THAT(lines, SizeIs(::testing::Ge(3u)));
  EXPECT_THAT(lines, Each("[zub] couldn't check for a new version: no update endpoint gave an "
                          "update manifest (" +
                          server_->url(kManifestPath) + ": answered with status 503)"));
  EXPECT_FALSE(app_.exit_code());
}

TEST_F(UpdateTask, ALaterLookAfterAFailedOneWaitsForTheWindow) {
  server_->put(kManifestPath, 503, "busy");
  start_task(settings(), {.first_look = 0s, .between_looks = 300ms, .window_check = 20ms});
  ASSERT_THAT(stderr_lines(1), SizeIs(1));
  offer("0.2.0", installer());

  wait_for_downloads(1);
  ASSERT_EQ(server_->requests(kPackagePath), 1);
  EXPECT_FALSE(installer_ran());
  EXPECT_FALSE(app_.exit_code());

  ASSERT_TRUE(app_.hide_window("main"));
  EXPECT_EQ(exit_code(), 0);
  EXPECT_TRUE(installer_run());
  EXPECT_THAT(stderr_lines(2), ElementsAre(StartsWith("[zub] couldn't check for a new version: "),
                                           "[zub] installing version 0.2.0"));
}

TEST_F(UpdateTask, AnInstallerThatCannotStartIsReportedAfterTheInstallingLine) {
  offer("0.2.0", bytes_of("#!/no/such/shell\n"));
  start_task(settings(), {.first_look = 0s, .between_looks = 1h, .window_check = 10ms});

  EXPECT_THAT(stderr_lines(2),
              ElementsAre("[zub] installing version 0.2.0",
                          "[zub] couldn't check for a new version: cannot start the installer: "
                          "No such file or directory"));
  EXPECT_FALSE(app_.exit_code());
}

TEST_F(UpdateTask, StopsWhileItWaits) {
  offer("0.2.0", installer());
  start_task(settings(), {.first_look = 1h, .between_looks = 1h, .window_check = 1h});
  runtime_.stop();
  EXPECT_EQ(server_->requests(kManifestPath), 0);
}

}  // namespace
}  // namespace zub::updates::testing
