/*
 * Converts cookies between the app's Cookie and libsoup's SoupCookie, and drives WebKit's cookie
 * manager asynchronously. Each asynchronous call moves the caller's callback to the heap and
 * passes it as user data. The GIO completion lambda takes it back into a unique_ptr, so it is
 * freed on success and on failure alike. An error from a finish call becomes the unexpected side,
 * carrying the GError's message.
 */
#include "platform/gtk/cookies.hpp"

#include <libsoup/soup.h>

#include <climits>
#include <memory>

#include "platform/gtk/glib_ptr.hpp"

namespace zub::platform::gtk {
namespace {

using Clock = std::chrono::system_clock;

// A policy value outside the three known ones yields nullopt, so the Cookie leaves same_site unset
// rather than guessing.
std::optional<SameSite> same_site_of(SoupSameSitePolicy policy) {
  switch (policy) {
    case SOUP_SAME_SITE_POLICY_NONE:
      return SameSite::None;
    case SOUP_SAME_SITE_POLICY_LAX:
      return SameSite::Lax;
    case SOUP_SAME_SITE_POLICY_STRICT:
      return SameSite::Strict;
  }
  return std::nullopt;
}

// A value outside the enum falls past the switch and gets Lax.
SoupSameSitePolicy policy_of(SameSite same_site) {
  switch (same_site) {
    case SameSite::None:
      return SOUP_SAME_SITE_POLICY_NONE;
    case SameSite::Lax:
      return SOUP_SAME_SITE_POLICY_LAX;
    case SameSite::Strict:
      return SOUP_SAME_SITE_POLICY_STRICT;
  }
  return SOUP_SAME_SITE_POLICY_LAX;
}

struct SoupCookieFree {
  void operator()(SoupCookie* cookie) const { soup_cookie_free(cookie); }
};
using OwnedCookie = std::unique_ptr<SoupCookie, SoupCookieFree>;

}  // namespace

// The expiry becomes whole seconds since the Unix epoch; a cookie without one, a session cookie,
// leaves expires unset.
Cookie cookie_of(SoupCookie* cookie) {
  Cookie result{
      .name = soup_cookie_get_name(cookie),
      .value = soup_cookie_get_value(cookie),
      .domain = soup_cookie_get_domain(cookie),
      .path = soup_cookie_get_path(cookie),
      .secure = soup_cookie_get_secure(cookie) != FALSE,
      .http_only = soup_cookie_get_http_only(cookie) != FALSE,
      .same_site = same_site_of(soup_cookie_get_same_site_policy(cookie)),
  };
  if (GDateTime* expires = soup_cookie_get_expires(cookie)) {
    result.expires = Clock::time_point(std::chrono::seconds(g_date_time_to_unix(expires)));
  }
  return result;
}

SoupCookie* soup_cookie_of(const Cookie& cookie) {
  // A max-age of -1 creates a session cookie; an expiry or max_age set below replaces that.
  SoupCookie* result = soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(),
                                       cookie.domain.c_str(), cookie.path.c_str(), -1);
  soup_cookie_set_secure(result, cookie.secure);
  soup_cookie_set_http_only(result, cookie.http_only);
  if (cookie.same_site) soup_cookie_set_same_site_policy(result, policy_of(*cookie.same_site));
  // An explicit expiry takes precedence over max_age, and the two are never both applied.
  if (cookie.expires) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(cookie.expires->time_since_epoch());
    // The duration_cast drops any fraction of a second; a time GDateTime cannot represent gives
    // null, which leaves the cookie a session cookie.
    GDateTime* expires = g_date_time_new_from_unix_utc(seconds.count());
    if (expires) {
      soup_cookie_set_expires(result, expires);
      g_date_time_unref(expires);
    }
  } else if (cookie.max_age) {
    // max_age is clamped into int's range: a negative value becomes 0, which marks the cookie
    // already expired, and one above INT_MAX becomes INT_MAX.
    soup_cookie_set_max_age(
        result, static_cast<int>(std::clamp<std::int64_t>(*cookie.max_age, 0, INT_MAX)));
  }
  return result;
}

void read_cookies(WebKitCookieManager* manager, const std::string& url,
                  std::move_only_function<void(CookiesAnswer)> done) {
  using CookiesRead = std::move_only_function<void(CookiesAnswer)>;
  webkit_cookie_manager_get_cookies(
      manager, url.c_str(), nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Ownership of the callback is retaken first, so it is freed on every path out of the
        // lambda.
        std::unique_ptr<CookiesRead> done(static_cast<CookiesRead*>(data));
        ErrorSlot error;
        GList* list = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source),
                                                               result, error.out());
        if (error) {
          (*done)(std::unexpected(error.message()));
          return;
        }
        std::vector<Cookie> cookies;
        for (GList* item = list; item; item = item->next) {
          // Each entry returned by the finish call belongs to the caller; wrapping it frees the
          // cookie after conversion, and g_list_free then frees only the list nodes.
          OwnedCookie cookie(static_cast<SoupCookie*>(item->data));
          cookies.push_back(cookie_of(cookie.get()));
        }
        g_list_free(list);
        (*done)(std::move(cookies));
      },
      new CookiesRead(std::move(done)));
}

void add_cookie(WebKitCookieManager* manager, const Cookie& cookie,
                std::move_only_function<void(platform::Done)> done) {
  using Added = std::move_only_function<void(platform::Done)>;
  const OwnedCookie soup(soup_cookie_of(cookie));
  webkit_cookie_manager_add_cookie(
      manager, soup.get(), nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Added> done(static_cast<Added*>(data));
        ErrorSlot error;
        if (!webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result,
                                                     error.out())) {
          (*done)(std::unexpected(error.message()));
          return;
        }
        (*done)({});
      },
      new Added(std::move(done)));
}

void delete_cookie(WebKitCookieManager* manager, const Cookie& cookie) {
  const OwnedCookie soup(soup_cookie_of(cookie));
  // No cancellable and no callback are given: the deletion starts, and its result is never read.
  webkit_cookie_manager_delete_cookie(manager, soup.get(), nullptr, nullptr, nullptr);
}

}  // namespace zub::platform::gtk
