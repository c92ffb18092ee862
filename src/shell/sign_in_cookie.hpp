// The server's sign-in cookie "__Host-zub", which lives only in the main window's web view.
// Each call asks the web view afresh and waits for the event loop: call them from tasks only,
// never with the state's lock held.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/cookie.hpp"
#include "platform/platform.hpp"
#include "server/procedures.hpp"

namespace zub::shell {

using ::zub::server::kSignInCookie;

// The first cookie named exactly "__Host-zub" that the window's web view holds for the
// address, as the web view gives it; none when there is none or the web view can't say.
[[nodiscard]] std::optional<platform::Cookie> sign_in_cookie(platform::Platform& app,
                                                             std::string_view window,
                                                             std::string_view address);
// Its value, exactly as held, from the main window; none without a main window or a cookie.
[[nodiscard]] std::optional<std::string> sign_in_cookie_value(platform::Platform& app,
                                                              std::string_view address);
// Deletes that cookie from the main window, without waiting for the deletion.
void forget_sign_in(platform::Platform& app, std::string_view address);

}  // namespace zub::shell
