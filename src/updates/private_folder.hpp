// A folder only this user can enter, made fresh under the temporary folder for one install.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

namespace zub::updates {

// How old a folder an earlier run left behind must be before a sweep removes it: an installer
// started from a recent one may still be running.
inline constexpr auto kStaleFolderAge = std::chrono::hours(24);

class PrivateFolder {
 public:
  // The folder goes with this object and, while the object lives, with the process when it ends.
  [[nodiscard]] static std::expected<PrivateFolder, std::string> create();

  PrivateFolder(PrivateFolder&& other) noexcept;
  PrivateFolder& operator=(PrivateFolder&&) = delete;
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  // Removes the folder with everything in it, unless it was kept.
  ~PrivateFolder();

  const std::filesystem::path& path() const { return path_; }
  // The end of the process leaves the folder: an installer is about to start from it. This
  // object still removes it, unless it is kept.
  void leave_at_exit();
  // Leaves the folder in place: the installer started from it still needs it.
  void keep();

 private:
  explicit PrivateFolder(std::filesystem::path path) : path_(std::move(path)) {}

  std::filesystem::path path_;
};

// Removes this user's folders of the kind PrivateFolder makes from the temporary folder when
// they are older than kStaleFolderAge: those of runs that ended without removing them. Links
// are never followed. Fails with the first folder that could not be read or removed.
[[nodiscard]] std::expected<void, std::string> remove_stale_folders();

}  // namespace zub::updates
