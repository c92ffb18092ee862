#include "zub/procedures.hpp"

namespace zub::zub {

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
  };
  // The outcome, whatever it is, changes nothing for the caller: the pairing is gone either way.
  (void)client.for_address(address).send(request);
}

}  // namespace zub::zub
