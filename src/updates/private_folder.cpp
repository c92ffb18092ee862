#include "updates/private_folder.hpp"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

namespace zub::updates {

std::expected<PrivateFolder, std::string> PrivateFolder::create() {
  std::error_code error;
  const auto temporary = std::filesystem::temp_directory_path(error);
  if (error) return std::unexpected("no temporary folder: " + error.message());
  // mkdtemp makes the folder with mode 0700 under a name nobody could have guessed. The path
  // is absolute even when TMPDIR is not: the installer starts in the folder, by its path.
  std::string name = std::filesystem::absolute(temporary / "zub-update-XXXXXX", error).string();
  if (error) return std::unexpected("no temporary folder: " + error.message());
  if (::mkdtemp(name.data()) == nullptr) {
    return std::unexpected("cannot make a folder for the installer: " +
                           std::generic_category().message(errno));
  }
  return PrivateFolder(std::move(name));
}

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

PrivateFolder::~PrivateFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace zub::updates
