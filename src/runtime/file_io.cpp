/*
 * Reads and writes whole files with POSIX calls, retrying interrupted ones. replace_file writes a
 * temporary file, flushes it, renames it over the target and then flushes the folder, so the
 * target holds either the old content or the new.
 */
#include "runtime/file_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "runtime/unique_fd.hpp"

namespace zub::runtime {
namespace {

std::error_code last_error() {
  return {errno, std::system_category()};
}

}  // namespace

std::expected<std::optional<std::string>, std::error_code> read_file(
    const std::filesystem::path& path, std::size_t limit) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    // A missing file is no file rather than an error; other open failures keep their errno.
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(last_error());
  }
  std::string bytes;
  char buffer[8192];
  // Stops at limit bytes: with limit 10 a 25-byte file yields its first 10, and limit 0 reads
  // nothing.
  while (bytes.size() < limit) {
    const ssize_t count = ::read(fd.get(), buffer, std::min(sizeof buffer, limit - bytes.size()));
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return bytes;
}

bool write_all(int file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(file, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    // A short write advances: of 10 bytes with 4 written, 6 remain for the next pass.
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

std::expected<void, std::error_code> replace_file(const std::filesystem::path& target,
                                                  const std::filesystem::path& temporary,
                                                  std::string_view bytes) {
  // O_TRUNC drops whatever an earlier failed save left in the temporary.
  UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return std::unexpected(last_error());
  if (!write_all(fd.get(), bytes)) return std::unexpected(last_error());
  // The content reaches the disk before the rename exposes it; close is checked too, as it can
  // report a failed write.
  if (::fsync(fd.get()) != 0 || fd.close() != 0) return std::unexpected(last_error());
  if (::rename(temporary.c_str(), target.c_str()) != 0) return std::unexpected(last_error());

  // The rename is durable only once the folder itself reaches the disk; until then a power
  // loss can take the new content away, so a failed flush is a failed replacement.
  const auto folder = target.has_parent_path() ? target.parent_path() : ".";
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0 || ::fsync(dir.get()) != 0) return std::unexpected(last_error());
  return {};
}

}  // namespace zub::runtime
