#include "platform/gtk/single_instance.hpp"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>
#include <variant>

#include "support/temp_folder.hpp"

namespace zub::platform::gtk {
namespace {

namespace fs = std::filesystem;

using Claimed = std::expected<Claim, std::string>;

// The guard of a claim that made this process the first instance; null for any other outcome.
const SingleInstance* guard(const Claimed& claim) {
  if (!claim) return nullptr;
  const auto* first = std::get_if<std::unique_ptr<SingleInstance>>(&*claim);
  return first ? first->get() : nullptr;
}

bool handed_over(const Claimed& claim) {
  return claim && std::holds_alternative<HandedOver>(*claim);
}

// A socket file at the path, as an instance that was killed leaves it: bound, and no one listens.
// Bound beside it and moved there, so that it is never the file it replaces under the same
// inode number; through the open folder, as a socket's path is short and the folder may not be.
void leave_socket(const fs::path& path) {
  const int folder = open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0) << std::strerror(errno);
  const auto beside =
      "/proc/self/fd/" + std::to_string(folder) + "/" + path.filename().string() + "-new";
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, beside.c_str());
  const bool bound =
      fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  const int why = errno;
  if (fd >= 0) close(fd);
  const bool moved = bound && rename(beside.c_str(), path.c_str()) == 0;
  close(folder);
  ASSERT_TRUE(moved) << std::strerror(bound ? errno : why);
}

class SingleInstanceTest : public ::testing::Test {
 protected:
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

  test_support::TempFolder temp_;
  // Made by the code under test.
  fs::path folder_ = temp_.path() / "instance";
  std::vector<Launch> received_;
};

TEST_F(SingleInstanceTest, ALaterLaunchHandsItsLaunchToTheFirst) {
  auto first = SingleInstance::claim(folder_, {{"zub-desktop"}, "/home/a"}, record());
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_NE(guard(first), nullptr);
  EXPECT_EQ(fs::status(folder_).permissions() & fs::perms::all, fs::perms::owner_all);

  const Launch later{{"zub-desktop", "--flag", "\xc3\xbc value"}, "/home/b"};
  for (int i = 0; i < 2; ++i) {
    auto second = SingleInstance::claim(folder_, later, [](Launch) { FAIL(); });
    ASSERT_TRUE(second.has_value()) << second.error();
    EXPECT_TRUE(handed_over(second));
  }
  wait_for_launches(2);
  EXPECT_EQ(received_, (std::vector<Launch>{later, later}));
}

TEST_F(SingleInstanceTest, TheNextStartAfterTheFirstEndedIsFirstAgain) {
  {
    auto first = SingleInstance::claim(folder_, {{"a"}, "/"}, record());
    ASSERT_NE(guard(first), nullptr);
  }
  // A socket file left behind by an instance that was killed does not stand in the way.
  leave_socket(folder_ / "instance.socket");
  auto again = SingleInstance::claim(folder_, {{"b"}, "/"}, record());
  ASSERT_TRUE(again.has_value()) << again.error();
  ASSERT_NE(guard(again), nullptr);
  auto later = SingleInstance::claim(folder_, {{"c"}, "/x"}, [](Launch) { FAIL(); });
  ASSERT_TRUE(handed_over(later));
  wait_for_launches(1);
  EXPECT_EQ(received_, (std::vector<Launch>{{{"c"}, "/x"}}));
}

TEST_F(SingleInstanceTest, TheFirstRemovesItsOwnSocketWhenItEndsAndNothingElse) {
  // Each case: what becomes of the socket's path while the first instance runs, and whether a
  // socket is there once it has ended.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> meanwhile;
    bool left;
  };
  const Case cases[] = {
      {"its own", [](const fs::path&) {}, false},
      {"another instance's since", leave_socket, true},
  };
  for (const auto& [name, meanwhile, left] : cases) {
    SCOPED_TRACE(name);
    const auto folder = temp_.path() / name;
    {
      auto first = SingleInstance::claim(folder, {{"a"}, "/"}, record());
      ASSERT_NE(guard(first), nullptr);
      ASSERT_TRUE(fs::is_socket(folder / "instance.socket"));
      meanwhile(folder / "instance.socket");
    }
    EXPECT_EQ(fs::is_socket(folder / "instance.socket"), left);
    EXPECT_TRUE(fs::is_regular_file(folder / "instance.lock"));
  }
}

TEST_F(SingleInstanceTest, AFolderOfAnyLengthHoldsItsSocket) {
  // Longer than a socket's path may be, with the folder 150 characters long.
  const auto folder = folder_ / std::string(150 - folder_.string().size() - 1, 'r');
  ASSERT_EQ(folder.string().size(), 150u);
  {
    auto first = SingleInstance::claim(folder, {{"a"}, "/"}, record());
    ASSERT_TRUE(first.has_value()) << first.error();
    ASSERT_NE(guard(first), nullptr);
    EXPECT_TRUE(fs::is_socket(folder / "instance.socket"));
    auto later = SingleInstance::claim(folder, {{"b"}, "/x"}, [](Launch) { FAIL(); });
    ASSERT_TRUE(later.has_value()) << later.error();
    EXPECT_TRUE(handed_over(later));
    wait_for_launches(1);
  }
  EXPECT_EQ(received_, (std::vector<Launch>{{{"b"}, "/x"}}));
  // The socket left behind, as by an instance that was killed, does not stop the next start.
  leave_socket(folder / "instance.socket");
  auto again = SingleInstance::claim(folder, {{"c"}, "/"}, record());
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_NE(guard(again), nullptr);
}

TEST_F(SingleInstanceTest, AnInstanceThatNeverAnswersIsAFailure) {
  ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
  const int lock = open((folder_ / "instance.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  auto claim = SingleInstance::claim(folder_, {{"a"}, "/"}, record());
  close(lock);
  ASSERT_FALSE(claim.has_value());
  EXPECT_TRUE(claim.error().starts_with("Zub is running but did not answer")) << claim.error();
}

TEST_F(SingleInstanceTest, AFolderNotTheUsersAloneIsNotUsed) {
  // Each case turns a first instance's folder into one that someone else could have made or
  // reached into, and gives the path a later launch finds there; none when this user cannot.
  struct Case {
    const char* name;
    std::function<std::optional<fs::path>(const fs::path&)> spoil;
    const char* reason;
  };
  const Case cases[] = {
      {"another user's",
       [](const fs::path& folder) -> std::optional<fs::path> {
         if (chown(folder.c_str(), 65534, 65534) == 0) return folder;
         EXPECT_EQ(errno, EPERM) << std::strerror(errno);
         return std::nullopt;
       },
       " belongs to user 65534"},
      {"open to all",
       [](const fs::path& folder) {
         fs::permissions(folder, fs::perms::all);
         return folder;
       },
       " is open to other users (mode 0777)"},
      {"group-readable",
       [](const fs::path& folder) {
         fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read);
         return folder;
       },
       " is open to other users (mode 0740)"},
      {"a link to a private folder",
       [](const fs::path& folder) {
         const auto link = fs::path(folder) += "-link";
         fs::create_directory_symlink(folder, link);
         return link;
       },
       " is not a folder"},
      {"a file",
       [](const fs::path& folder) {
         const auto file = fs::path(folder) += "-file";
         std::ofstream(file) << "";
         return file;
       },
       " is not a folder"},
  };
  for (const auto& [name, spoil, reason] : cases) {
    SCOPED_TRACE(name);
    const auto folder = temp_.path() / name;
    auto first = SingleInstance::claim(folder, {{"a"}, "/"}, record());
    ASSERT_NE(guard(first), nullptr);
    const auto found = spoil(folder);
    if (!found) {
      std::cout << "[  SKIPPED ] " << name << ": changing a folder's owner needs root\n";
      continue;
    }
    auto later = SingleInstance::claim(*found, {{"b"}, "/x"}, [](Launch) { FAIL(); });
    ASSERT_TRUE(later.has_value()) << later.error();
    const auto* alone = std::get_if<NoSingleInstance>(&*later);
    ASSERT_NE(alone, nullptr) << "the launch was handed over";
    EXPECT_EQ(alone->reason, found->string() + reason);
  }
}

TEST(ThisLaunch, IsThisProcesssArgumentsAndFolder) {
  const auto launch = SingleInstance::this_launch();
  ASSERT_FALSE(launch.arguments.empty());
  EXPECT_TRUE(launch.arguments.front().ends_with("gtk_platform_test"));
  EXPECT_EQ(launch.working_directory, fs::current_path().string());
}

}  // namespace
}  // namespace zub::platform::gtk
