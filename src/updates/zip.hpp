// Unpacking a zip archive held in memory.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace zub::updates {

// Writes every directory and regular file of the zip below folder and returns the files
// written. An entry whose path is absolute or has a ".." part, a link, or any other kind of
// entry refuses the whole archive.
[[nodiscard]] std::expected<std::vector<std::filesystem::path>, std::string> unpack_zip(
    std::span<const std::uint8_t> zip, const std::filesystem::path& folder);

}  // namespace zub::updates
