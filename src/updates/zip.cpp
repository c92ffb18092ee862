#include "updates/zip.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>
#include <system_error>

#include "runtime/file_io.hpp"
#include "runtime/unique_fd.hpp"

namespace zub::updates {

using runtime::UniqueFd;
namespace {

struct ArchiveFree {
  void operator()(archive* reader) const { archive_read_free(reader); }
};
using Reader = std::unique_ptr<archive, ArchiveFree>;

// How much of the zip is read at a time.
constexpr std::size_t kReadBlock = 64 * 1024;

// A relative path that stays inside the folder it is joined to.
bool stays_inside(std::string_view path) {
  if (path.empty() || path.starts_with('/')) return false;
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find('/', start);
    if (path.substr(start, end - start) == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

std::string reader_error(archive* reader) {
  const char* text = archive_error_string(reader);
  return std::string("the package is not a readable zip: ") + (text ? text : "unknown error");
}

// A full disk is named as such, with the folder whose disk it is: the file that did not fit
// says nothing of where the room ran out.
std::string write_error(const std::filesystem::path& target, const std::filesystem::path& folder,
                        int error) {
  if (error == ENOSPC || error == EDQUOT) {
    return "the disk that holds " + folder.string() + " is full";
  }
  return "cannot write " + target.string() + ": " + std::generic_category().message(error);
}

// The entry's data, read from the zip and written to the file: a failure to read is the zip's,
// one to write is the disk's.
std::expected<void, std::string> copy_data(archive* reader, int file,
                                           const std::filesystem::path& target,
                                           const std::filesystem::path& folder) {
  for (;;) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int status = archive_read_data_block(reader, &block, &size, &offset);
    if (status == ARCHIVE_EOF) return {};
    if (status != ARCHIVE_OK) return std::unexpected(reader_error(reader));
    // A block may come after a hole the zip leaves unwritten.
    if (::lseek(file, offset, SEEK_SET) < 0 ||
        !runtime::write_all(file, std::string_view(static_cast<const char*>(block), size))) {
      return std::unexpected(write_error(target, folder, errno));
    }
  }
}

}  // namespace

std::expected<std::vector<std::filesystem::path>, std::string> unpack_zip(
    const std::filesystem::path& zip, const std::filesystem::path& folder) {
  Reader reader(archive_read_new());
  if (!reader) return std::unexpected("cannot read the package: out of memory");
  archive_read_support_format_zip(reader.get());
  if (archive_read_open_filename(reader.get(), zip.c_str(), kReadBlock) != ARCHIVE_OK) {
    return std::unexpected(reader_error(reader.get()));
  }

  std::vector<std::filesystem::path> files;
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) return files;
    if (status != ARCHIVE_OK) return std::unexpected(reader_error(reader.get()));

    const char* name = archive_entry_pathname(entry);
    if (name == nullptr || !stays_inside(name)) {
      return std::unexpected(std::string("the package holds an entry outside its folder: ") +
                             (name ? name : "(unreadable name)"));
    }
    const auto type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR) {
      return std::unexpected(std::string("the package holds a link or special file: ") + name);
    }

    // "./install.sh" is "install.sh": a file comes back by the path it was written to.
    const std::filesystem::path target = folder / std::filesystem::path(name).lexically_normal();
    std::error_code error;
    std::filesystem::create_directories(type == AE_IFDIR ? target : target.parent_path(), error);
    if (error == std::errc::no_space_on_device || error.value() == EDQUOT) {
      return std::unexpected(write_error(target, folder, error.value()));
    }
    if (error) return std::unexpected("cannot make " + target.string() + ": " + error.message());
    if (type == AE_IFDIR) continue;

    // O_EXCL and O_NOFOLLOW: an entry never overwrites another or writes through a link. A
    // program the package carries stays executable, for this user only.
    const mode_t mode = (archive_entry_perm(entry) & 0111) != 0 ? 0700 : 0600;
    UniqueFd file(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (file.get() < 0) return std::unexpected(write_error(target, folder, errno));
    if (auto copied = copy_data(reader.get(), file.get(), target, folder); !copied) {
      return std::unexpected(copied.error());
    }
    if (file.close() != 0) return std::unexpected(write_error(target, folder, errno));
    files.push_back(target);
  }
}

}  // namespace zub::updates
