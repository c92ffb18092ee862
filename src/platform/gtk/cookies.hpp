// A web view's cookies through WebKit's cookie manager, on the event-loop thread. Reading and
// adding answer later, on the loop, through the callback.
#pragma once

#include <webkit2/webkit2.h>
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "platform/cookie.hpp"
#include "platform/platform.hpp"

namespace zub::platform::gtk {

using CookiesAnswer = std::expected<std::vector<Cookie>, std::string>;

void read_cookies(WebKitCookieManager* manager, const std::string& url,
                  std::move_only_function<void(CookiesAnswer)> done);
void add_cookie(WebKitCookieManager* manager, const Cookie& cookie,
                std::move_only_function<void(Done)> done);
// Not waited for; its outcome is not reported.
void delete_cookie(WebKitCookieManager* manager, const Cookie& cookie);

Cookie cookie_of(SoupCookie* cookie);
// The caller frees the result with soup_cookie_free.
SoupCookie* soup_cookie_of(const Cookie& cookie);

}  // namespace zub::platform::gtk
