/*
 * Builds the signed-in GET for a procedure and reads its reply; a failed transfer, a status
 * outside 2xx or an unreadable reply all give nothing.
 */
#include "server/procedures.hpp"

#include "server/reply.hpp"

namespace zub::server {

std::string sign_in_cookie_header(std::string_view cookie_value) {
  // Name and value joined by "=", the value sent as given.
  return std::string(kSignInCookie) + "=" + std::string(cookie_value);
}

template <typename Record>
std::optional<Record> call_procedure(const ZubClient& client, std::string_view address,
                                     std::string_view name, std::string_view cookie_value) {
  const Request request{
      .method = Method::Get,
      .url = std::string(address) + "/trpc/" + std::string(name),
      .headers = {{"Cookie", sign_in_cookie_header(cookie_value)}},
      .body = {},
      .max_body = kMaxReplyBody,
  };
  const auto answer = client.for_address(address).send(request);
  // A 3xx counts as failure too, since the client never follows redirects.
  if (!answer || answer->status < 200 || answer->status > 299) return std::nullopt;
  return read_reply<Record>(answer->body);
}

// Only these two records are instantiated for linking.
template std::optional<ZubIdentity> call_procedure<ZubIdentity>(const ZubClient&, std::string_view,
                                                                std::string_view, std::string_view);
template std::optional<ZubStatus> call_procedure<ZubStatus>(const ZubClient&, std::string_view,
                                                            std::string_view, std::string_view);

}  // namespace zub::server
