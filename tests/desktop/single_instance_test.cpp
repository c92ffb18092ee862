#include "platform/gtk/single_instance.hpp"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace zub::platform::gtk {
namespace {

namespace fs = std::filesystem;

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("zub-instance-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs the event loop until the first instance has heard of as many launches, or 10 s.
  void wait_for_launches(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (received_.size() < count && std::chrono::steady_clock::now() < deadline) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  LaunchHandler record() {
    return [this](Launch launch) { received_.push_back(std::move(launch)); };
  }

  fs::path folder_;
  std::vector<Launch> received_;
};

TEST_F(SingleInstanceTest, ALaterLaunchHandsItsLaunchToTheFirst) {
  auto first = SingleInstance::claim(folder_, {{"zub-desktop"}, "/home/a"}, record());
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_NE(*first, nullptr);
  EXPECT_EQ(fs::status(folder_).permissions() & fs::perms::all, fs::perms::owner_all);

  const Launch later{{"zub-desktop", "--flag", "\xc3\xbc value"}, "/home/b"};
  for (int i = 0; i < 2; ++i) {
    auto second = SingleInstance::claim(folder_, later, [](Launch) { FAIL(); });
    ASSERT_TRUE(second.has_value()) << second.error();
    EXPECT_EQ(*second, nullptr);
  }
  wait_for_launches(2);
  EXPECT_EQ(received_, (std::vector<Launch>{later, later}));
}

TEST_F(SingleInstanceTest, TheNextStartAfterTheFirstEndedIsFirstAgain) {
  {
    auto first = SingleInstance::claim(folder_, {{"a"}, "/"}, record());
    ASSERT_TRUE(first.has_value() && *first);
  }
  // A socket file left behind by an instance that ended does not stand in the way.
  ASSERT_TRUE(fs::exists(folder_ / "instance.socket"));
  auto again = SingleInstance::claim(folder_, {{"b"}, "/"}, record());
  ASSERT_TRUE(again.has_value()) << again.error();
  ASSERT_NE(*again, nullptr);
  auto later = SingleInstance::claim(folder_, {{"c"}, "/x"}, [](Launch) { FAIL(); });
  ASSERT_TRUE(later.has_value() && *later == nullptr);
  wait_for_launches(1);
  EXPECT_EQ(received_, (std::vector<Launch>{{{"c"}, "/x"}}));
}

TEST_F(SingleInstanceTest, AFolderOfAnyLengthHoldsItsSocket) {
  // Longer than a socket's path may be, with the folder 150 characters long.
  const auto folder = folder_ / std::string(150 - folder_.string().size() - 1, 'r');
  ASSERT_EQ(folder.string().size(), 150u);
  {
    auto first = SingleInstance::claim(folder, {{"a"}, "/"}, record());
    ASSERT_TRUE(first.has_value()) << first.error();
    ASSERT_NE(*first, nullptr);
    EXPECT_TRUE(fs::is_socket(folder / "instance.socket"));
    auto later = SingleInstance::claim(folder, {{"b"}, "/x"}, [](Launch) { FAIL(); });
    ASSERT_TRUE(later.has_value()) << later.error();
    EXPECT_EQ(*later, nullptr);
    wait_for_launches(1);
  }
  EXPECT_EQ(received_, (std::vector<Launch>{{{"b"}, "/x"}}));
  // The socket left behind, as by an instance that was killed, does not stop the next start.
  auto again = SingleInstance::claim(folder, {{"c"}, "/"}, record());
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_NE(*again, nullptr);
}

TEST_F(SingleInstanceTest, AnInstanceThatNeverAnswersIsAFailure) {
  fs::create_directories(folder_);
  const int lock = open((folder_ / "instance.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  auto claim = SingleInstance::claim(folder_, {{"a"}, "/"}, record());
  close(lock);
  ASSERT_FALSE(claim.has_value());
  EXPECT_TRUE(claim.error().starts_with("Zub is running but did not answer")) << claim.error();
}

TEST(ThisLaunch, IsThisProcesssArgumentsAndFolder) {
  const auto launch = SingleInstance::this_launch();
  ASSERT_FALSE(launch.arguments.empty());
  EXPECT_TRUE(launch.arguments.front().ends_with("gtk_platform_test"));
  EXPECT_EQ(launch.working_directory, fs::current_path().string());
}

}  // namespace
}  // namespace zub::platform::gtk
