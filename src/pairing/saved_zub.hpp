// The pairing with one Zub, as kept in "zub.json".
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zub::pairing {

// Far above any real pairing file (a key and a few addresses); a longer one is refused without
// being read whole.
inline constexpr std::size_t kMaxPairingFileBytes = 1024 * 1024;

struct SavedZub {
  std::string key;
  std::vector<std::string> addresses;
  std::optional<std::string> last;

  friend bool operator==(const SavedZub&, const SavedZub&) = default;
};

// Reads the pairing file: none when it is missing or holds null; the error's text otherwise.
[[nodiscard]] std::expected<std::optional<SavedZub>, std::string> load_zub(
    const std::filesystem::path& path);

// The pairing that the file's text holds: none for null. Text longer than kMaxPairingFileBytes
// is refused.
[[nodiscard]] std::expected<std::optional<SavedZub>, std::string> read_pairing(
    std::string_view text);

// The file's exact text for a pairing, or "null"; an error when a text is not UTF-8.
[[nodiscard]] std::expected<std::string, std::string> pairing_text(
    const std::optional<SavedZub>& zub);

// Writes the pairing through "zub.json.new" and a rename. The caller holds the state's lock.
// The error is the user's message: "Couldn't save Zub's addresses: " and the system's text.
[[nodiscard]] std::expected<void, std::string> save_zub(const std::filesystem::path& path,
                                                        const std::optional<SavedZub>& zub);

}  // namespace zub::pairing
