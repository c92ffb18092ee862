/*
 * Signs out of each address of a pairing that proves the key while the main window holds its
 * sign-in cookie, then deletes that address's cookie.
 */
#include "shell/forgetting.hpp"

#include "server/procedures.hpp"
#include "server/prove.hpp"
#include "shell/sign_in_cookie.hpp"

namespace zub::shell {

void sign_out_everywhere(Shell& shell, const std::string& key,
                         const std::vector<std::string>& addresses) {
  for (const auto& address : addresses) {
    if (zub::server::prove(shell.client, address, key)) {
      if (const auto cookie = sign_in_cookie_value(shell.app, address)) {
        zub::server::sign_out(shell.client, address, *cookie);
      }
    }
    // This runs whether or not the proof or sign-out succeeded, so an address that failed to prove
    // still loses its cookie.
    forget_sign_in(shell.app, address);
  }
}

}  // namespace zub::shell
