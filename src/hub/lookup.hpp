// Asking the hub which Zub it lists under a hub id.
#pragma once

#include <cstddef>
#include <expected>
#include <string_view>

#include "hub/listed.hpp"
#include "server/http_client.hpp"

namespace zub::hub {

// A listing holds an address and a key text: far less than this.
inline constexpr std::size_t kMaxListingBody = 4 * 1024;

enum class LookupFailure {
  NoAnswer,    // no connection, the time-out, any transport error
  NotListed,   // a status outside 200 to 299
  Unreadable,  // a body that could not be read in full or is no Listed
};

// GET hub_url + "/api/zubs/" + zub_id through the hub's client, with nothing of the app's own:
// no header, no cookie.
[[nodiscard]] std::expected<Listed, LookupFailure> look_up(
    const zub::server::HttpClient& hub_client, std::string_view hub_url, std::string_view zub_id);

}  // namespace zub::hub
