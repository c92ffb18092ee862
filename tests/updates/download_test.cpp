// The package download: streamed to a file of its own with a bound, never held in memory.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "runtime/unique_fd.hpp"
#include "update_fixture.hpp"

namespace zub::updates::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Only the permission bits; 0 when stat fails, so a missing path never matches an expected mode.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

class PackageDownload : public UpdateFixture {};

TEST_F(PackageDownload, TheBodyGoesToTheFileUpToItsBound) {
  constexpr std::size_t kBound = 1000;
  server_->put("/bound", 200, std::string(kBound, 'a'));
  // One byte more than the bound.
  server_->put("/declared-longer", 200, std::string(kBound + 1, 'b'));
  // A chunked body with no declared length that never ends.
  server_->put_endless("/endless");
  const struct {
    const char* path;
    std::optional<std::string> error;
    // The largest file size allowed, even when the download fails.
    std::uintmax_t most_written;
  } cases[] = {
      {"/bound", std::nullopt, kBound},
      {"/declared-longer", "the answer's body is longer than 1000 bytes", kBound},
      {"/endless", "the answer's body is longer than 1000 bytes", kBound},
  };
  const auto client = zub::server::HttpClient::build({.timeout = 30s, .proxy = false});
  ASSERT_TRUE(client) << client.error();
  for (const auto& c : cases) {
    // The leading slash is dropped, so "/bound" gives the file "bodybound".
    const auto file = temp_->path() / ("body" + std::string(c.path).substr(1));
    // O_EXCL: each case writes to a file of its own that did not exist before.
    const runtime::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
    const auto answer = client->send_to_file({.method = zub::server::Method::Get,
                                              .url = server_->url(c.path),
                                              .headers = {},
                                              .body = {},
                                              .max_body = kBound},
                                             fd.get());
    if (c.error) {
      ASSERT_FALSE(answer) << c.path;
      EXPECT_EQ(answer.error().message, *c.error) << c.path;
    } else {
      ASSERT_TRUE(answer) << c.path << ": " << answer.error().message;
      EXPECT_EQ(answer->status, 200);
      // The body went to the file, so none is held in the answer.
      EXPECT_TRUE(answer->body.empty());
      EXPECT_EQ(read_file(file), Bytes(kBound, 'a'));
    }
    // Even a refused body leaves at most the bound on disk.
    EXPECT_LE(fs::file_size(file), c.most_written) << c.path;
  }
}

TEST_F(PackageDownload, IsAFileInAFolderOfItsOwnThatGoesWithIt) {
  const Bytes package = installer();
  offer("0.2.0", package);
  const auto updater = Updater::build(settings());
  ASSERT_TRUE(updater) << updater.error();
  const auto update = updater->check();
  // Both the check and its result must hold an update.
  ASSERT_TRUE(update && *update);

  fs::path folder;
  {
    // downloaded lives only in this block, so the check below sees the folder after it has gone.
    const auto downloaded = updater->download(**update);
    ASSERT_TRUE(downloaded) << downloaded.error();
    folder = downloaded->folder.path();
    EXPECT_EQ(folder.parent_path(), temp_->path());
    // The folder is the owner's alone.
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(downloaded->file.parent_path(), folder);
    EXPECT_EQ(mode_of(downloaded->file), 0600u);
    EXPECT_EQ(read_file(downloaded->file), package);
  }
  EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace zub::updates::testing
