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

// Readies the package file's installer in folder, which holds the package, and makes it
// executable: the package itself when it is an executable, else, when it is a zip, the one
// executable at the zip's top level or, when the zip holds a single folder, at that folder's
// top ("./" names the top level). Whatever else the zip holds (the program, its libraries and
// data) is unpacked beside and below it. Anything else is refused.
[[nodiscard]] std::expected<std::filesystem::path, std::string> write_installer(
    const std::filesystem::path& package, const std::filesystem::path& folder);

// Starts the installer in passive mode ("--passive") in a session of its own, in its own
// folder and with nothing of this process's open files but the standard output and error
// streams; nobody waits for it.
[[nodiscard]] std::expected<void, std::string> start_installer(
    const std::filesystem::path& installer);

}  // namespace zub::updates
