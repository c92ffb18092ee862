/*
 * Tests converting the shell's `Cookie` to libsoup's `SoupCookie` and back: every field survives
 * the round trip, and a max-age becomes an absolute expiry.
 */
#include "platform/gtk/cookies.hpp"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <chrono>

namespace zub::platform::gtk {
namespace {

using namespace std::chrono;

// The `SoupCookie` is freed before returning, so the returned `Cookie` must not depend on it.
Cookie through_soup(const Cookie& cookie) {
  SoupCookie* soup = soup_cookie_of(cookie);
  auto back = cookie_of(soup);
  soup_cookie_free(soup);
  return back;
}

TEST(Cookies, ACookieComesBackFromWebKitsFormAsItWas) {
  // The expiry is a whole second, so the round trip can be compared exactly.
  const Cookie signed_in{
      .name = "__Host-zub",
      .value = "abc.DEF_123-",
      .domain = "127.0.0.1",
      .path = "/",
      .secure = true,
      .http_only = true,
      .same_site = SameSite::Strict,
      .expires = system_clock::time_point(seconds(1'900'000'000)),
  };
  EXPECT_EQ(through_soup(signed_in), signed_in);

  Cookie session = signed_in;
  // A session cookie with no expiry, SameSite None and an empty value must survive the round trip
  // too.
  session.expires.reset();
  session.same_site = SameSite::None;
  session.http_only = false;
  session.value = "";
  EXPECT_EQ(through_soup(session), session);
}

TEST(Cookies, ASecondsToLiveBecomesAnExpiry) {
  Cookie carried{.name = "__Host-zub", .value = "v", .domain = "zub.example", .path = "/"};
  carried.same_site = SameSite::Lax;
  carried.max_age = 3600;
  const auto before = system_clock::now();
  const auto back = through_soup(carried);
  ASSERT_TRUE(back.expires.has_value());
  // The expiry is checked to lie within a second either side of one hour from conversion, allowing
  // it to be cut to whole seconds.
  EXPECT_GE(*back.expires, floor<seconds>(before) + seconds(3599));
  EXPECT_LE(*back.expires, system_clock::now() + seconds(3601));
  // Only the absolute expiry comes back; the max-age itself is not kept.
  EXPECT_EQ(back.max_age, std::nullopt);
}

}  // namespace
}  // namespace zub::platform::gtk
