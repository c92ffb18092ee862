// Unpacking a zip archive from a file.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace zub::updates {

// Writes every directory and regular file of the zip below folder and returns the files
// written, by paths without "." parts; a file marked executable in the zip is executable by this
// user. An entry whose path is absolute or has a ".." part, a link, or any other kind of entry
// refuses the whole archive. A disk too full for the files is an error that names folder.
[[nodiscard]] std::expected<std::vector<std::filesystem::path>, std::string> unpack_zip(
    const std::filesystem::path& zip, const std::filesystem::path& folder);

}  // namespace zub::updates
