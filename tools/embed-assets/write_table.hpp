// Writes the C++ source that holds the asset table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pages.hpp"

namespace zub::embed_assets {

// The source of a function `zub::manifest::AssetTable <function>()` over the pages: their
// brotli streams, the hash of every script file for every page, and each document's hashes of
// its inline scripts.
std::string table_source(const std::vector<PageFile>& pages, std::string_view function);

}  // namespace zub::embed_assets
