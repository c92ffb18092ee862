/*
 * Serves page files from the compiled-in table by decompressing a brotli entry on each get.
 * Nothing decoded is cached, so each call pays the full decompression. script_hashes builds a
 * page's hash list from the shared per-script hashes plus that page's own inline ones.
 */
#include "manifest/page_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>

namespace zub::manifest {
namespace {

using Decoder = std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)>;

std::expected<std::vector<std::uint8_t>, AssetError> decompress(
    std::span<const std::uint8_t> stream) {
  Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr),
                  &BrotliDecoderDestroyInstance);
  // A null instance from the decoder's constructor can only mean allocation failed, so it is
  // reported as bad_alloc rather than as a corrupt asset.
  if (!decoder) throw std::bad_alloc();
  std::vector<std::uint8_t> bytes;
  // Output is decoded through a fixed 64 KiB buffer; a 200 KiB file takes four passes of the loop.
  std::array<std::uint8_t, 64 * 1024> chunk;
  const std::uint8_t* next_in = stream.data();
  std::size_t available_in = stream.size();
  while (true) {
    std::uint8_t* next_out = chunk.data();
    std::size_t available_out = chunk.size();
    const auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                      &available_out, &next_out, nullptr);
    // Whatever this pass produced is appended before the result is examined, so the output of each
    // NEEDS_MORE_OUTPUT pass is kept.
    bytes.insert(bytes.end(), chunk.data(), next_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the entry is not what was stored.
        if (available_in == 0) return bytes;
        return std::unexpected(AssetError::corrupt);
      // The whole entry was supplied as input at once, so a request for more input means the
      // stream was cut short.
      default:  // an error, or a stream that ends too early
        return std::unexpected(AssetError::corrupt);
    }
  }
}

}  // namespace

std::expected<std::vector<std::uint8_t>, AssetError> PageAssets::get(std::string_view key) const {
  // A linear search with an exact byte match: "/index.html" will not find "index.html".
  const auto entry = std::ranges::find(table_.entries, key, &AssetEntry::key);
  if (entry == table_.entries.end()) return std::unexpected(AssetError::missing);
  return decompress(entry->brotli);
}

std::vector<std::string_view> PageAssets::script_hashes(std::string_view page) const {
  // The every-page hashes come first, then the page's own. A page with no own entry gets only the
  // shared ones.
  std::vector<std::string_view> hashes(table_.every_page_hashes.begin(),
                                       table_.every_page_hashes.end());
  const auto own = std::ranges::find(table_.page_hashes, page, &PageHashes::page);
  if (own != table_.page_hashes.end())
    hashes.insert(hashes.end(), own->hashes.begin(), own->hashes.end());
  return hashes;
}

}  // namespace zub::manifest
