#include "zub/procedures.hpp"

namespace zub::zub {

void sign_out(const ZubClient& client, std::string_view address, std::string_view cookie_value) {
  const Request request{
      .method = Method::Post,
      .url = std::string(address) + "/auth/sign-out",
      .headers =
          {
              {"Cookie", "__Host-zub=" + std::string(cookie_value)},
              {"Origin", std::string(address)},
              {"Content-Type", "application/json"},
          },
      .body = "{}",
  };
  // The outcome, whatever it is, changes nothing for the caller.
  (void)client.for_address(address).send(request);
}

}  // namespace zub::zub
