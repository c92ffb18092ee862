// Reading the page build's output folder into table entries.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace zub::embed_assets {

struct PageFile {
  std::string key;  // "/" followed by the file's path in the folder
  std::vector<std::uint8_t> content;
  std::vector<std::uint8_t> brotli;
};

// Every regular file under the folder, in byte order of its key, each compressed. A folder
// without a root "index.html" is refused: the server falls back to that document.
std::expected<std::vector<PageFile>, std::string> read_pages(const std::filesystem::path& folder);

}  // namespace zub::embed_assets
