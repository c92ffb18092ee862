// The app's own pages as the program carries them: brotli streams under their keys, and the
// script hashes that the served security policy lists.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

namespace zub::manifest {

// One file: its key ("/" followed by its path in the page build) and its brotli stream.
struct AssetEntry {
  std::string_view key;
  std::span<const std::uint8_t> brotli;
};

// The hashes of the inline scripts of one document.
struct PageHashes {
  std::string_view page;
  std::span<const std::string_view> hashes;
};

// What embed-assets generates at build time.
struct AssetTable {
  std::span<const AssetEntry> entries;
  std::span<const std::string_view> every_page_hashes;  // one per script file
  std::span<const PageHashes> page_hashes;
};

enum class AssetError { missing, corrupt };

class PageAssets {
 public:
  explicit PageAssets(AssetTable table) : table_(table) {}

  // The served bytes of a file, decompressed for this call only; lookups are exact.
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, AssetError> get(
      std::string_view key) const;
  std::span<const AssetEntry> entries() const { return table_.entries; }
  // The hashes for every page followed by the page's own.
  std::vector<std::string_view> script_hashes(std::string_view page) const;

 private:
  AssetTable table_;
};

// Generated from the page build (ZUB_PAGES_DIR).
AssetTable embedded_pages();

inline PageAssets page_assets() {
  return PageAssets(embedded_pages());
}

}  // namespace zub::manifest
