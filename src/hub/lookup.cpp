#include "hub/lookup.hpp"

#include <string>

namespace zub::hub {

std::expected<Listed, LookupFailure> look_up(const zub::HttpClient& hub_client,
                                             std::string_view hub_url, std::string_view zub_id) {
  const zub::Request request{
      .method = zub::Method::Get,
      .url = std::string(hub_url) + "/api/zubs/" + std::string(zub_id),
      .headers = {},
      .body = {},
  };
  const auto answer = hub_client.send(request);
  if (!answer) {
    return std::unexpected(answer.error().when == zub::HttpFailure::When::BeforeHead
                               ? LookupFailure::NoAnswer
                               : LookupFailure::Unreadable);
  }
  if (answer->status < 200 || answer->status > 299) {
    return std::unexpected(LookupFailure::NotListed);
  }
  auto listed = read_listed(answer->body);
  if (!listed) return std::unexpected(LookupFailure::Unreadable);
  return std::move(*listed);
}

}  // namespace zub::hub
