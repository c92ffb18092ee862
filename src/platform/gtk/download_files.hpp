// Where a download is saved and under what name: the rules for the name a server suggests, the
// folder, and the move into that folder under the first name that is free, which never replaces
// a file. No display needed.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace zub::platform::gtk {

// The name of a download whose suggestion leaves nothing.
inline constexpr std::string_view kDefaultDownloadName = "download";
// The longest plain name, in bytes; a number added to it still fits a file name (255 bytes).
inline constexpr std::size_t kMaxDownloadNameBytes = 200;
// An extension up to this long is kept when a name is cut.
inline constexpr std::size_t kMaxKeptExtensionBytes = 32;
// The folder in the home folder when the user has no download folder.
inline constexpr std::string_view kDownloadsFolderName = "Downloads";
// Numbered names tried after the plain one: "name (1).ext" to "name (999).ext".
inline constexpr unsigned kMaxDownloadNumber = 999;

// The suggestion reduced to a plain file name: no folder part, no leading dot or space, no control
// characters nor invalid UTF-8, at most kMaxDownloadNameBytes long (cut at a character, keeping a
// short extension); kDefaultDownloadName when nothing is left.
std::string plain_file_name(std::string_view suggested);

// "report.pdf" with number 1 is "report (1).pdf"; with 0 it is the name itself.
std::string numbered_name(std::string_view name, unsigned number);

// The folder downloads go to: the user's download folder, unless it is unset (null or empty) or
// the home folder itself; else the home folder's kDownloadsFolderName.
std::filesystem::path download_folder(const char* user_download_folder,
                                      const std::filesystem::path& home);

// Moves the file into the folder, on the same file system, under the first free one of the name
// and its numbered names, never over an existing file. Gives the path it now has.
std::expected<std::filesystem::path, std::string> move_to_free_name(
    const std::filesystem::path& file, const std::filesystem::path& folder, std::string_view name);

}  // namespace zub::platform::gtk
