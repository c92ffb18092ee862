// Settings fixed when the program is built (CMake cache variables), so that test builds can
// point the update service at their own servers and key.
#pragma once

#include <span>
#include <string_view>

namespace zub::manifest {

// The update manifest's addresses, in order of preference (ZUB_UPDATE_ENDPOINTS).
std::span<const std::string_view> update_endpoints();
// The base64 of the minisign public-key file that signs packages (ZUB_UPDATE_PUBKEY).
std::string_view update_pubkey();

}  // namespace zub::manifest
