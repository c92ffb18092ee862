// The pairing file's folder flush failing, as on a disk that reports an error: linked with
// --wrap=fsync, so that a flush of a folder answers EIO while asked to; every other call
// reaches the system.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "pairing/saved_zub.hpp"

namespace {

bool fail_folder_flush = false;

}  // namespace

extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
  struct stat info {};
  if (fail_folder_flush && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    errno = EIO;
    return -1;
  }
  return __real_fsync(fd);
}

namespace zub::pairing {
namespace {

namespace fs = std::filesystem;

TEST(FolderFlush, AFailedFlushOfTheFolderIsAFailedSave) {
  const auto folder = fs::temp_directory_path() / ("zub-flush-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  const auto path = folder / "zub.json";
  const SavedZub zub{std::string(42, 'A') + "E", {"https://box.example"}, std::nullopt};

  fail_folder_flush = true;
  const auto saved = save_zub(path, zub);
  fail_folder_flush = false;
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Couldn't save Zub's addresses: " +
                               std::error_code(EIO, std::system_category()).message());

  EXPECT_TRUE(save_zub(path, zub));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace zub::pairing
