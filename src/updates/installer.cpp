#include "updates/installer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "runtime/unique_fd.hpp"
#include "updates/zip.hpp"

namespace zub::updates {

using runtime::UniqueFd;
namespace {

constexpr std::string_view kInstallerName = "zub-installer";

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

bool is_zip(std::span<const std::uint8_t> package) {
  return starts_with(package, "PK");
}

std::string errno_text() {
  return std::generic_category().message(errno);
}

bool file_is_installer(const std::filesystem::path& file) {
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  std::array<std::uint8_t, 4> start{};
  const ssize_t got = fd.get() < 0 ? -1 : ::read(fd.get(), start.data(), start.size());
  return got > 0 && is_installer(std::span(start).first(static_cast<std::size_t>(got)));
}

std::expected<std::filesystem::path, std::string> write_bare_installer(
    std::span<const std::uint8_t> package, const std::filesystem::path& folder) {
  const auto target = folder / kInstallerName;
  const UniqueFd file(
      ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
  if (file.get() < 0) return std::unexpected("cannot write the installer: " + errno_text());
  for (std::size_t written = 0; written < package.size();) {
    const ssize_t n = ::write(file.get(), package.data() + written, package.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected("cannot write the installer: " + errno_text());
    written += static_cast<std::size_t>(n);
  }
  return target;
}

std::expected<std::filesystem::path, std::string> unpack_installer(
    std::span<const std::uint8_t> package, const std::filesystem::path& folder) {
  const auto files = unpack_zip(package, folder);
  if (!files) return std::unexpected(files.error());
  std::vector<std::filesystem::path> installers;
  std::ranges::copy_if(*files, std::back_inserter(installers), file_is_installer);
  if (installers.empty()) return std::unexpected("the package is not an installer");
  if (installers.size() > 1) return std::unexpected("the package holds more than one installer");
  std::error_code error;
  std::filesystem::permissions(installers.front(), std::filesystem::perms::owner_all, error);
  if (error) return std::unexpected("cannot make the installer executable: " + error.message());
  return installers.front();
}

}  // namespace

bool is_installer(std::span<const std::uint8_t> start) {
  return starts_with(start,
                     "\x7f"
                     "ELF") ||
         starts_with(start, "#!");
}

std::expected<std::filesystem::path, std::string> write_installer(
    std::span<const std::uint8_t> package, const std::filesystem::path& folder) {
  if (is_installer(package)) return write_bare_installer(package, folder);
  if (is_zip(package)) return unpack_installer(package, folder);
  return std::unexpected("the package is not an installer");
}

}  // namespace zub::updates
