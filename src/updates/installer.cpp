/*
 * Turns a downloaded package into an executable installer inside the package's folder.
 * write_installer reads up to four leading bytes. An ELF or "#!" start means the package is itself
 * the installer, and it is renamed to zub-installer. A "PK" start means a zip, which is unpacked
 * under "unpacked"; exactly one executable must then sit at the level installer_level picks. Any
 * other start is refused. Both accepted paths end in made_executable. file_is_installer applies
 * the same is_installer check to each unpacked file.
 */
#include "updates/installer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "runtime/unique_fd.hpp"
#include "updates/zip.hpp"

namespace zub::updates {

using runtime::UniqueFd;
namespace {

constexpr std::string_view kInstallerName = "zub-installer";
// Where a zip package is unpacked, inside the package's folder.
constexpr std::string_view kUnpackedName = "unpacked";

// Characters are compared as unsigned bytes, so "\x7f" matches byte 0x7f whatever the signedness
// of char; a start shorter than the prefix never matches.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

std::string errno_text() {
  return std::generic_category().message(errno);
}

// The first bytes of the file, as many as there are up to four; none when it cannot be read.
std::expected<std::vector<std::uint8_t>, std::string> start_of(const std::filesystem::path& file) {
  // O_NOFOLLOW makes a path whose last part is a symbolic link fail to open; a failed open leaves
  // fd at -1, reported through open's errno.
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  std::vector<std::uint8_t> start(4);
  // A single read is taken, so a two-byte file yields a two-byte start that can still match "#!"
  // or "PK".
  const ssize_t got = fd.get() < 0 ? -1 : ::read(fd.get(), start.data(), start.size());
  if (got < 0) return std::unexpected("cannot read the package: " + errno_text());
  start.resize(static_cast<std::size_t>(got));
  return start;
}

bool file_is_installer(const std::filesystem::path& file) {
  const auto start = start_of(file);
  // An unreadable file counts as no installer rather than as an error.
  return start && is_installer(*start);
}

std::expected<std::filesystem::path, std::string> made_executable(
    const std::filesystem::path& installer) {
  std::error_code error;
  // The default permission option replaces every bit, leaving read, write and execute for the
  // owner and nothing for group or others.
  std::filesystem::permissions(installer, std::filesystem::perms::owner_all, error);
  if (error) return std::unexpected("cannot make the installer executable: " + error.message());
  return installer;
}

std::expected<std::filesystem::path, std::string> rename_installer(
    const std::filesystem::path& package, const std::filesystem::path& folder) {
  const auto target = folder / kInstallerName;
  std::error_code error;
  // The package is moved, not copied, so its old path is gone once this succeeds.
  std::filesystem::rename(package, target, error);
  if (error) return std::unexpected("cannot write the installer: " + error.message());
  return made_executable(target);
}

// Where the installer sits in the unpacked zip: its top, or the top of its one folder when
// every file is inside that folder.
std::filesystem::path installer_level(const std::vector<std::filesystem::path>& files,
                                      const std::filesystem::path& top) {
  std::optional<std::filesystem::path> single;
  for (const auto& file : files) {
    // For example, files top/app/run and top/app/lib/x both give the first part "app", so the
    // level is top/app; adding top/readme returns top, since readme's first part is its whole
    // relative path.
    const auto relative = file.lexically_relative(top);
    const auto first = *relative.begin();
    if (first == relative) return top;  // a file at the top
    if (single && *single != first) return top;
    single = first;
  }
  // An empty file list gives top.
  return single ? top / *single : top;
}

std::expected<std::filesystem::path, std::string> unpack_installer(
    const std::filesystem::path& package, const std::filesystem::path& folder) {
  const auto top = folder / kUnpackedName;
  std::error_code error;
  // create_directory also returns false when the folder already exists, so a second unpack into
  // the same folder fails instead of mixing files.
  if (!std::filesystem::create_directory(top, error)) {
    return std::unexpected("cannot make " + top.string() + ": " + error.message());
  }
  const auto files = unpack_zip(package, top);
  if (!files) return std::unexpected(files.error());
  // The program and what it needs sit in folders below the installer; a second executable
  // beside it leaves the installer undecided.
  const auto level = installer_level(*files, top);
  std::vector<std::filesystem::path> installers;
  std::ranges::copy_if(*files, std::back_inserter(installers),
                       [&](const std::filesystem::path& file) {
                         // Only files directly in the level folder are checked; for example,
                         // top/app/bin/helper never counts.
                         return file.parent_path() == level && file_is_installer(file);
                       });
  if (installers.empty()) return std::unexpected("the package is not an installer");
  if (installers.size() > 1) return std::unexpected("the package holds more than one installer");
  return made_executable(installers.front());
}

}  // namespace

bool is_installer(std::span<const std::uint8_t> start) {
  return starts_with(start,
                     "\x7f"
                     "ELF") ||
         starts_with(start, "#!");
}

std::expected<std::filesystem::path, std::string> write_installer(
    const std::filesystem::path& package, const std::filesystem::path& folder) {
  const auto start = start_of(package);
  if (!start) return std::unexpected(start.error());
  if (is_installer(*start)) return rename_installer(package, folder);
  // The executable starts are tested first, so only a package that is neither ELF nor script is
  // treated as a zip.
  if (starts_with(*start, "PK")) return unpack_installer(package, folder);
  return std::unexpected("the package is not an installer");
}

}  // namespace zub::updates
