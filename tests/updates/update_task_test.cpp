// When the update task looks and when it installs: later looks wait for the main window to be
// out of sight; failed looks write their line and the task goes on. Durations are short here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

class UpdateTask : public UpdateFixture {
 public:
  // A later look, on a thread of its own, testing the window every 20 ms.
  std::future<std::expected<void, std::string>> later_look() {
    return std::async(std::launch::async,
                      [this] { return update_once(app_, runtime_, settings(), false, 20ms); });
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
  ASSERT_EQ(look.wait_for(10s), std::future_status::ready);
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

  ASSERT_EQ(look.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(look.get());
  EXPECT_EQ(app_.exit_code(), 0);
  EXPECT_TRUE(installer_run());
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
