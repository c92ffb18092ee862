/*
 * Turns the page build's output folder into table entries. It walks the folder recursively and
 * reads each regular file whole. Each file is compressed with brotli at maximum quality and keyed
 * by "/" plus its relative path in forward-slash form. The entries are then sorted by key and must
 * include "/index.html". The first unreadable file or listing error ends the walk with a message.
 */
#include "pages.hpp"

#include <brotli/encode.h>

#include <algorithm>
#include <fstream>

namespace zub::embed_assets {
namespace {

namespace fs = std::filesystem;

std::expected<std::vector<std::uint8_t>, std::string> read_file(const fs::path& path) {
  // Opening at the end makes tellg report the file size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const auto size = in.tellg();
  if (!in || size < 0) return std::unexpected("cannot read " + path.string());
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  // An empty file gives a size of 0, and reading zero bytes succeeds.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    return std::unexpected("cannot read " + path.string());
  }
  return bytes;
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& content) {
  // The buffer is sized to the encoder's worst-case bound. `size` goes in as the capacity and
  // comes back as the length actually written.
  std::vector<std::uint8_t> stream(BrotliEncoderMaxCompressedSize(content.size()));
  std::size_t size = stream.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             content.size(), content.data(), &size, stream.data())) {
    throw std::bad_alloc();  // the encoder fails only when it cannot allocate
  }
  stream.resize(size);
  return stream;
}

}  // namespace

std::expected<std::vector<PageFile>, std::string> read_pages(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    return std::unexpected("the pages folder " + folder.string() + " does not exist");
  }
  std::vector<PageFile> pages;
  // The error_code overloads do not throw. The loop stops at the first listing error, which is
  // reported after the loop.
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (!it->is_regular_file()) continue;
    auto content = read_file(it->path());
    if (!content) return std::unexpected(content.error());
    auto brotli = compress(*content);
    // For folder/assets/app.js the key is "/assets/app.js". generic_string uses '/' on every
    // platform.
    pages.push_back({"/" + it->path().lexically_relative(folder).generic_string(),
                     std::move(*content), std::move(brotli)});
  }
  if (error) return std::unexpected("cannot list " + folder.string() + ": " + error.message());
  // Keys are compared as std::string, which gives byte order.
  std::ranges::sort(pages, {}, &PageFile::key);
  if (std::ranges::find(pages, "/index.html", &PageFile::key) == pages.end()) {
    return std::unexpected("the pages folder " + folder.string() + " has no index.html");
  }
  return pages;
}

}  // namespace zub::embed_assets
