#include "server/procedures.hpp"

namespace zub::server {
namespace {

// The answer is dropped, so none of its body is read.
constexpr std::size_t kSignOutBodyRead = 0;

}  // namespace

void sign_out(const ZubClient& client, std::string_view address, std::string_view cookie_value) {
  const Request request{
      .method = Method::Post,
      .url = std::string(address) + "/auth/sign-out",
      .headers =
          {
              {"Cookie", sign_in_cookie_header(cookie_value)},
              {"Origin", std::string(address)},
              {"Content-Type", "application/json"},
          },
      .body = "{}",
      .max_body = kSignOutBodyRead,
  };
  // The outcome, whatever it is, changes nothing for the caller: the pairing is gone either way.
  (void)client.for_address(address).send(request);
}

}  // namespace zub::server
