/*
 * Reads and deletes the server's sign-in cookie through the platform's cookie store, asking about
 * each address by its parsed and reserialized URL.
 */
#include "shell/sign_in_cookie.hpp"

#include <algorithm>

#include "shell/shell.hpp"
#include "url/url.hpp"

namespace zub::shell {

std::optional<platform::Cookie> sign_in_cookie(platform::Platform& app, std::string_view window,
                                               std::string_view address) {
  const auto url = url::Url::parse(address);
  if (!url) return std::nullopt;
  // An address that does not parse yields none without asking the store, and a store that cannot
  // answer yields none too.
  const auto held = app.cookies(window, url->serialize());
  if (!held) return std::nullopt;
  // The match is on the name alone, so the first cookie with that name is taken whatever its
  // domain or path.
  const auto found = std::ranges::find(*held, kSignInCookie, &platform::Cookie::name);
  if (found == held->end()) return std::nullopt;
  return *found;
}

std::optional<std::string> sign_in_cookie_value(platform::Platform& app, std::string_view address) {
  if (!app.has_window(kMain)) return std::nullopt;
  auto cookie = sign_in_cookie(app, kMain, address);
  if (!cookie) return std::nullopt;
  return std::move(cookie->value);
}

void forget_sign_in(platform::Platform& app, std::string_view address) {
  // Without a main window there is no web view holding the cookie, so there is nothing to delete.
  if (!app.has_window(kMain)) return;
  const auto cookie = sign_in_cookie(app, kMain, address);
  if (!cookie) return;
  // The deletion is posted, not waited for: there is no outcome to act on here.
  (void)app.delete_cookie(kMain, *cookie);
}

}  // namespace zub::shell
