/*
 * Asks the hub for the listing under a hub id and sorts the outcome into a Listed or one of three
 * failures. A transport failure before the response head is NoAnswer. A failure after the head is
 * sorted by its status into NotListed or Unreadable. A complete answer is NotListed outside 2xx,
 * and otherwise read_listed parses its body.
 */
#include "hub/lookup.hpp"

#include <string>

namespace zub::hub {

std::expected<Listed, LookupFailure> look_up(const zub::server::HttpClient& hub_client,
                                             std::string_view hub_url, std::string_view zub_id) {
  // No headers and a body capped at kMaxListingBody; zub_id is appended as given, with no
  // escaping.
  const zub::server::Request request{
      .method = zub::server::Method::Get,
      .url = std::string(hub_url) + "/api/zubs/" + std::string(zub_id),
      .headers = {},
      .body = {},
      .max_body = kMaxListingBody,
  };
  const auto listed_status = [](long status) { return status >= 200 && status <= 299; };
  const auto answer = hub_client.send(request);
  if (!answer) {
    const auto& failure = answer.error();
    if (failure.when == zub::server::HttpFailure::When::BeforeHead) {
      return std::unexpected(LookupFailure::NoAnswer);
    }
    // The status decides before the body is read, even when the body then breaks off.
    return std::unexpected(listed_status(failure.status) ? LookupFailure::Unreadable
                                                         : LookupFailure::NotListed);
  }
  if (!listed_status(answer->status)) return std::unexpected(LookupFailure::NotListed);
  auto listed = read_listed(answer->body);
  if (!listed) return std::unexpected(LookupFailure::Unreadable);
  return std::move(*listed);
}

}  // namespace zub::hub
