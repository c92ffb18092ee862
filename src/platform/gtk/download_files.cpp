#include "platform/gtk/download_files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace zub::platform::gtk {
namespace {

// A multi-byte UTF-8 sequence: the bits that mark its lead byte, its length, and the least code
// point it may carry (a smaller one is an overlong form).
struct Sequence {
  unsigned char mask;
  unsigned char lead;
  std::size_t length;
  char32_t least;
};
constexpr Sequence kSequences[] = {
    {0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};

// The length of the UTF-8 character at the start of the text and its code point; 0 for what is
// no character (a stray or missing continuation byte, an overlong form, a surrogate).
std::size_t character_at(std::string_view text, char32_t& code) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  if (byte(0) < 0x80) {
    code = byte(0);
    return 1;
  }
  for (const auto& sequence : kSequences) {
    if ((byte(0) & sequence.mask) != sequence.lead) continue;
    if (text.size() < sequence.length) return 0;
    code = byte(0) & ~sequence.mask & 0xFF;
    for (std::size_t at = 1; at < sequence.length; ++at) {
      if ((byte(at) & 0xC0) != 0x80) return 0;
      code = code << 6 | (byte(at) & 0x3F);
    }
    const bool valid =
        code >= sequence.least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    return valid ? sequence.length : 0;
  }
  return 0;
}

// C0, DEL and C1.
bool is_control(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// The text's characters without the control characters and the bytes that are no character.
std::string printable(std::string_view text) {
  std::string kept;
  while (!text.empty()) {
    char32_t code = 0;
    const std::size_t length = character_at(text, code);
    if (length && !is_control(code)) kept.append(text.substr(0, length));
    text.remove_prefix(length ? length : 1);
  }
  return kept;
}

// At most the size, cut before a UTF-8 continuation byte.
std::string_view cut_at_character(std::string_view text, std::size_t size) {
  if (text.size() <= size) return text;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return text.substr(0, size);
}

// The position of the extension's dot; none for a name that is all extension.
std::size_t extension_dot(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == 0 ? std::string_view::npos : dot;
}

// The error of renaming without replacing: 0 when done. Where the file system cannot rename so,
// a link, which never replaces either, takes the name, and the temporary name goes.
int move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  // A temporary name that stays goes with its folder, which the caller removes.
  (void)::unlink(from.c_str());
  return 0;
}

}  // namespace

std::string plain_file_name(std::string_view suggested) {
  const auto folder_end = suggested.find_last_of("/\\");
  if (folder_end != std::string_view::npos) suggested.remove_prefix(folder_end + 1);
  const std::string kept = printable(suggested);
  std::string_view name = kept;
  // A leading dot hides a file; a leading or trailing space is easily missed.
  name.remove_prefix(std::min(name.find_first_not_of(". "), name.size()));
  name = name.substr(0, name.find_last_not_of(' ') + 1);
  if (name.empty()) return std::string(kDefaultDownloadName);
  if (name.size() <= kMaxDownloadNameBytes) return std::string(name);
  const auto dot = extension_dot(name);
  const std::string_view extension =
      dot != std::string_view::npos && name.size() - dot <= kMaxKeptExtensionBytes
          ? name.substr(dot)
          : std::string_view();
  return std::string(cut_at_character(name, kMaxDownloadNameBytes - extension.size())) +
         std::string(extension);
}

std::string numbered_name(std::string_view name, unsigned number) {
  if (number == 0) return std::string(name);
  const auto dot = std::min(extension_dot(name), name.size());
  return std::string(name.substr(0, dot)) + " (" + std::to_string(number) + ")" +
         std::string(name.substr(dot));
}

std::filesystem::path download_folder(const char* user_download_folder,
                                      const std::filesystem::path& home) {
  if (user_download_folder && *user_download_folder) {
    const std::filesystem::path folder(user_download_folder);
    std::error_code error;
    // A trailing separator names the same folder.
    const bool is_home = std::filesystem::equivalent(folder, home, error) ||
                         folder.lexically_normal() / "" == home.lexically_normal() / "";
    if (folder.is_absolute() && !is_home) return folder;
  }
  return home / kDownloadsFolderName;
}

std::expected<std::filesystem::path, std::string> move_to_free_name(
    const std::filesystem::path& file, const std::filesystem::path& folder, std::string_view name) {
  for (unsigned number = 0; number <= kMaxDownloadNumber; ++number) {
    auto target = folder / numbered_name(name, number);
    const int error = move_without_replacing(file, target);
    if (error == 0) return target;
    if (error != EEXIST) {
      return std::unexpected("cannot save it in " + folder.string() + ": " +
                             std::generic_category().message(error));
    }
  }
  return std::unexpected("every name for it in " + folder.string() + " is taken");
}

}  // namespace zub::platform::gtk
