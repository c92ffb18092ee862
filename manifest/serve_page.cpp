/*
 * Resolves a request path to a stored asset by trying up to four keys in turn, then labels the
 * answer with a content type taken from the answering key's suffix. HTML documents also get a
 * security policy built from the configured one and that document's script hashes. The first key
 * the assets hold wins; a missing key moves on to the next, while any other asset error ends the
 * search at once.
 */
#include "manifest/serve_page.hpp"

#include <array>
#include <utility>

namespace zub::manifest {
namespace {

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// For "/docs" the keys are "/docs", "/docs.html", "/docs/index.html" and "/index.html"; an empty
// path is read as "/", giving "/", "/.html" and then "/index.html" twice.
std::array<std::string, 4> candidates(std::string_view path) {
  const std::string key = path.empty() ? "/" : std::string(path);
  // "/docs/" names the folder's document as "/docs" does, without a doubled slash.
  const auto folder = ends_with(key, "/") ? key + "index.html" : key + "/index.html";
  return {key, key + ".html", folder, "/index.html"};
}

}  // namespace

std::expected<ServedPage, AssetError> serve_page(const PageAssets& assets, std::string_view policy,
                                                 std::string_view path) {
  for (auto& key : candidates(path)) {
    auto body = assets.get(key);
    if (!body && body.error() == AssetError::missing) continue;
    if (!body) return std::unexpected(body.error());
    ServedPage page{std::move(key), "", std::move(*body), std::nullopt};
    // The type comes from the key that answered, not from the request, so "/docs" served from
    // "/docs.html" is text/html.
    page.content_type = content_type_of(page.key);
    if (ends_with(page.key, ".html")) {
      page.content_security_policy = page_policy(policy, assets.script_hashes(page.key));
    }
    return page;
  }
  return std::unexpected(AssetError::missing);
}

std::string content_type_of(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html"},        {".js", "text/javascript"}, {".css", "text/css"},
      {".json", "application/json"}, {".svg", "image/svg+xml"},  {".png", "image/png"},
      {".ico", "image/x-icon"},      {".woff2", "font/woff2"},
  };
  for (const auto& [extension, type] : types) {
    if (ends_with(key, extension)) return std::string(type);
  }
  return "application/octet-stream";
}

std::string page_policy(std::string_view policy, const std::vector<std::string_view>& hashes) {
  // Hashes are appended as given and separated by spaces, so each one must already carry its own
  // quotes.
  std::string text = std::string(policy) + "; script-src 'self'";
  for (const auto hash : hashes) {
    text += ' ';
    text += hash;
  }
  return text;
}

}  // namespace zub::manifest
