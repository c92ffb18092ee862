// Whole-file reads and durable replacement, with the system's error texts.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace zub::pairing {

// The file's bytes; none when it does not exist.
std::expected<std::optional<std::string>, std::error_code> read_whole_file(
    const std::filesystem::path& path);

// Writes bytes to temporary (created or emptied), flushes it to the disk, renames it over
// target and flushes the folder, so that target holds either its old or its new content. The
// error is the first step's that failed, the folder's flush included.
std::expected<void, std::error_code> replace_file(const std::filesystem::path& target,
                                                  const std::filesystem::path& temporary,
                                                  std::string_view bytes);

}  // namespace zub::pairing
