// Answering a request of the app's own origin from the page assets, without a window: the
// platform's URI-scheme handler sends what this returns.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/page_assets.hpp"

namespace zub::manifest {

struct ServedPage {
  std::string key;  // the entry that answered
  std::string content_type;
  std::vector<std::uint8_t> body;
  std::optional<std::string> content_security_policy;  // documents only
};

// The file for a request path: the path itself, then with ".html", then as a folder's
// "index.html", then "/index.html". `policy` is the configuration's security policy.
[[nodiscard]] std::expected<ServedPage, AssetError> serve_page(const PageAssets& assets,
                                                               std::string_view policy,
                                                               std::string_view path);

std::string content_type_of(std::string_view key);

// The policy as served with a document: the configured directives and a script-src of 'self'
// and the document's script hashes.
std::string page_policy(std::string_view policy, const std::vector<std::string_view>& hashes);

}  // namespace zub::manifest
