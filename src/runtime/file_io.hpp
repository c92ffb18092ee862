// Bounded file reads, whole writes and durable replacement, with the system's error texts.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace zub::runtime {

// The file's bytes, or its first limit bytes when it is longer; none when it does not exist.
[[nodiscard]] std::expected<std::optional<std::string>, std::error_code> read_file(
    const std::filesystem::path& path, std::size_t limit);

// Writes all of the bytes; false, with errno set, when the file takes no more.
[[nodiscard]] bool write_all(int file, std::string_view bytes);

// Writes bytes to temporary (created or emptied), flushes it to the disk, renames it over
// target and flushes the folder, so that target holds either its old or its new content. The
// error is the first step's that failed, the folder's flush included.
[[nodiscard]] std::expected<void, std::error_code> replace_file(
    const std::filesystem::path& target, const std::filesystem::path& temporary,
    std::string_view bytes);

}  // namespace zub::runtime
