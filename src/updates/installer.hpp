// Turning a downloaded package into an installer on disk, and starting it.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace zub::updates {

// An executable: an ELF program or a script that names its interpreter ("#!").
bool is_installer(std::span<const std::uint8_t> start);

// Writes the package's installer into folder and makes it executable: the package itself when
// it is an installer, else the one installer of the zip it is. Anything else is refused.
[[nodiscard]] std::expected<std::filesystem::path, std::string> write_installer(
    std::span<const std::uint8_t> package, const std::filesystem::path& folder);

// Starts the installer in passive mode ("--passive") in a session of its own, in its own
// folder and with nothing of this process's open files but the standard output and error
// streams; nobody waits for it.
[[nodiscard]] std::expected<void, std::string> start_installer(
    const std::filesystem::path& installer);

}  // namespace zub::updates
