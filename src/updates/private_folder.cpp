/*
 * Makes and removes per-install folders named "zub-update-" plus six characters chosen by mkdtemp
 * under the system temporary folder. create registers each new folder with
 * runtime::remove_at_exit. The destructor, leave_at_exit and keep each unregister it; the
 * destructor then deletes it, while keep clears the path so the destructor does nothing.
 * remove_stale_folders sweeps this user's folders of that name whose modification time is older
 * than kStaleFolderAge.
 */
#include "updates/private_folder.hpp"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "runtime/exit_folders.hpp"

namespace zub::updates {
namespace {

constexpr std::string_view kFolderPrefix = "zub-update-";

std::expected<std::filesystem::path, std::string> temporary_folder() {
  std::error_code error;
  const auto temporary = std::filesystem::temp_directory_path(error);
  if (error) return std::unexpected("no temporary folder: " + error.message());
  return temporary;
}

std::chrono::system_clock::time_point modified(const struct stat& info) {
  // Only whole seconds are kept, which is ample against an age measured in hours.
  return std::chrono::system_clock::time_point(std::chrono::seconds(info.st_mtim.tv_sec));
}

}  // namespace

std::expected<PrivateFolder, std::string> PrivateFolder::create() {
  const auto temporary = temporary_folder();
  if (!temporary) return std::unexpected(temporary.error());
  // mkdtemp makes the folder with mode 0700 under a name nobody could have guessed. The path
  // is absolute even when TMPDIR is not: the installer starts in the folder, by its path.
  std::error_code error;
  // mkdtemp replaces the trailing XXXXXX in name's own buffer, so name holds the real path
  // afterwards.
  std::string name =
      std::filesystem::absolute(*temporary / (std::string(kFolderPrefix) + "XXXXXX"), error)
          .string();
  if (error) return std::unexpected("no temporary folder: " + error.message());
  if (::mkdtemp(name.data()) == nullptr) {
    return std::unexpected("cannot make a folder for the installer: " +
                           std::generic_category().message(errno));
  }
  // The folder is registered for removal only once mkdtemp has made it.
  runtime::remove_at_exit(name);
  return PrivateFolder(std::move(name));
}

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept : path_(std::move(other.path_)) {
  // The cleared path makes the moved-from destructor neither unregister nor remove anything.
  other.path_.clear();
}

PrivateFolder::~PrivateFolder() {
  if (path_.empty()) return;
  runtime::forget_at_exit(path_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void PrivateFolder::leave_at_exit() {
  runtime::forget_at_exit(path_);
}

void PrivateFolder::keep() {
  runtime::forget_at_exit(path_);
  // With the path cleared the destructor skips removal, so the folder outlives this object and the
  // process.
  path_.clear();
}

std::expected<void, std::string> remove_stale_folders() {
  const auto temporary = temporary_folder();
  if (!temporary) return std::unexpected(temporary.error());
  // For example, a folder modified 25 hours ago is older than now minus 24 hours and removed; one
  // modified 23 hours ago stays.
  const auto stale_before = std::chrono::system_clock::now() - kStaleFolderAge;
  std::string failure;
  std::error_code error;
  for (std::filesystem::directory_iterator entries(*temporary, error);
       !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const auto& folder = entries->path();
    if (!folder.filename().string().starts_with(kFolderPrefix)) continue;
    // lstat: a link by that name is nobody's folder, and another user's folder is theirs.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || modified(info) >= stale_before) {
      continue;
    }
    std::error_code removed;
    std::filesystem::remove_all(folder, removed);
    // Only the first removal failure is reported, but the sweep goes on over the remaining
    // folders.
    if (removed && failure.empty()) {
      failure = "cannot remove " + folder.string() + ": " + removed.message();
    }
  }
  if (error) return std::unexpected("cannot read " + temporary->string() + ": " + error.message());
  if (!failure.empty()) return std::unexpected(failure);
  return {};
}

}  // namespace zub::updates
