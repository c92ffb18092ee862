// A folder only this user can enter, made fresh under the temporary folder for one install.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace zub::updates {

class PrivateFolder {
 public:
  [[nodiscard]] static std::expected<PrivateFolder, std::string> create();

  PrivateFolder(PrivateFolder&& other) noexcept;
  PrivateFolder& operator=(PrivateFolder&&) = delete;
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  // Removes the folder with everything in it, unless it was kept.
  ~PrivateFolder();

  const std::filesystem::path& path() const { return path_; }
  // Leaves the folder in place: the installer started from it still needs it.
  void keep() { path_.clear(); }

 private:
  explicit PrivateFolder(std::filesystem::path path) : path_(std::move(path)) {}

  std::filesystem::path path_;
};

}  // namespace zub::updates
