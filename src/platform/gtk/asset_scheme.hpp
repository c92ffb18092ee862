// The app's own origin: a URI scheme of the web context that answers from the embedded page
// assets, with each file's content type and, for documents, the security policy. WebKit serves
// nothing of its own under http, so this scheme stands for the local origin.
#pragma once

#include <webkit2/webkit2.h>
#include <string>

#include "manifest/page_assets.hpp"
#include "manifest/serve_page.hpp"

namespace zub::platform::gtk {

inline constexpr std::string_view kAppScheme = "zub-app";
inline constexpr std::string_view kAppHost = "localhost";
// The origin with the path "/".
inline constexpr std::string_view kHome = "zub-app://localhost/";

// Registers the scheme, secure and CORS-enabled, on the context. The assets and the policy
// outlive the context.
// The headers the scheme sends with the page: its security policy, for a document. The caller
// owns them.
SoupMessageHeaders* response_headers(const manifest::ServedPage& page);

void register_asset_scheme(WebKitWebContext* context, const manifest::PageAssets& assets,
                           const std::string& policy);

}  // namespace zub::platform::gtk
