/*
 * Tests of the search loop. Each test starts one or more Zub servers with start_zub, builds a
 * Harness from a pairing (key, address list, optional last address) and sometimes a main window
 * URL, starts the loop, then polls the view's phase with eventually until it reaches an expected
 * connected or unreachable value. Servers are made to fail or stall with misbehave (a status or a
 * delay) and restored with behave, so a running look can be raced against calls such as
 * forget_zub, trust_zub or remove_address. Results are read from the saved pairing file, the
 * platform's shown URL, navigations and cookie changes, and how many requests each server has
 * seen.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>

#include "harness.hpp"
#include "loop_checks.hpp"
#include "support/loopback_server.hpp"

namespace zub::testing {
namespace {

using nlohmann::json;

// Fetches the view anew on every call, so polling it inside eventually sees the loop's later
// changes.
json phase_of(Harness& harness) {
  return harness.view()["phase"];
}

TEST(SearchLoop, AFirstRunEndsPairedAndConnected) {
  auto zub = start_zub();
  Harness harness;
  harness.start_loop();

  // The typed text is a bare host:port with spaces around it, yet the answer must carry exactly
  // zub.address(), so find_zub has to trim and complete what was typed.
  const auto typed = "  localhost:" + std::to_string(zub.port()) + " ";
  const auto found = harness.call("find_zub", {{"address", typed}});
  ASSERT_TRUE(found) << found.error().dump();
  EXPECT_EQ(json::parse(*found),
            (json{{"address", zub.address()}, {"fingerprint", zub.fingerprint()}}));
  // Finding alone does not pair: the phase stays setup until trust_zub.
  EXPECT_EQ(phase_of(harness), json({{"kind", "setup"}}));

  // A call with no answer returns the JSON text "null"; the connection then follows asynchronously
  // in the loop, hence eventually.
  EXPECT_EQ(harness.call("trust_zub"), "null");
  ASSERT_TRUE(eventually([&] { return is_connected_to(harness, zub.address()); }));
  EXPECT_TRUE(
      eventually([&] { return harness.platform.shown_url("main") == zub.address() + "/"; }));
  // The saved file must match what pairing_text writes for this key, with the one address as both
  // the only entry and the last address.
  EXPECT_EQ(harness.file_text(),
            pairing::pairing_text(paired(zub.key(), {zub.address()}, zub.address())));
  EXPECT_EQ(harness.view()["zub"],
            (json{{"fingerprint", zub.fingerprint()},
                  {"addresses", {{{"address", zub.address()}, {"kind", "this-computer"}}}}}));
}

// Both servers share one key file, so either can prove the paired key. The slow one answers its
// proof 400 ms late, yet it comes first in the list and must win.
TEST(SearchLoop, ListOrderBeatsAnswerSpeed) {
  TempFolder keys;
  auto slow = start_zub({.key_file = keys.path() / "key"});
  auto fast = start_zub({.key_file = keys.path() / "key"});
  slow.misbehave("/identity/proof", {.delay = 400ms});
  Harness harness({.zub = paired(slow.key(), {slow.address(), fast.address()})});
  harness.start_loop();
  ASSERT_TRUE(eventually([&] { return phase_of(harness)["kind"] == "connected"; }));
  EXPECT_EQ(phase_of(harness), connected(slow.address()));
  EXPECT_TRUE(
      eventually([&] { return harness.platform.shown_url("main") == slow.address() + "/"; }));
}

TEST(SearchLoop, EveryAddressIsAskedBeforeAnyAnswers) {
  // A fails, but only once B has been asked too (or, should the look ask one address after the
  // other, after a wait well within the clients' time-out): B is asked while A is still pending.
  TempFolder keys;
  auto b = start_zub({.key_file = keys.path() / "key"});
  // Written on A's server thread and read on the test thread, hence atomic.
  std::atomic<bool> b_asked_first = false;
  test_support::LoopbackServer a;
  // A's handler blocks for up to 4 s until B has logged a proof request, records whether that
  // happened, then answers 500 so A counts as failed.
  a.server().Post("/identity/proof", [&](const httplib::Request&, httplib::Response& response) {
    b_asked_first = eventually([&] { return count_of(b, "/identity/proof") > 0; }, 4s);
    response.status = 500;
  });
  a.start();
  // The 8 s client time-out leaves room beyond A's 4 s wait, and the 12 s wait below covers both.
  Harness harness({.zub = paired(b.key(), {a.origin(), b.address()}), .timeout = 8s});
  harness.start_loop();
  ASSERT_TRUE(eventually([&] { return is_connected_to(harness, b.address()); }, 12s));
  EXPECT_TRUE(b_asked_first);
}

// Both servers share the key. The failing address stays in the saved list in its place; only the
// last address becomes the winner.
TEST(SearchLoop, AFailureBeforeTheWinnerIsNotRecorded) {
  TempFolder keys;
  auto broken = start_zub({.key_file = keys.path() / "key"});
  auto good = start_zub({.key_file = keys.path() / "key"});
  broken.misbehave("/identity/proof", {.status = 500});
  Harness harness({.zub = paired(good.key(), {broken.address(), good.address()})});
  harness.start_loop();
  ASSERT_TRUE(eventually([&] { return is_connected_to(harness, good.address()); }));
  EXPECT_EQ(harness.file_text(),
            pairing::pairing_text(
                paired(good.key(), {broken.address(), good.address()}, good.address())));
}

TEST(SearchLoop, WhenAllFailEachAddressIsTriedInOrderAndTheWindowGoesHome) {
  // Each server without a shared key file gets its own key, so other proves a key that is not the
  // paired one.
  auto ours = start_zub();
  auto other = start_zub();
  auto broken = start_zub();
  broken.misbehave("/identity/proof", {.status = 500});
  const auto silent = silent_address();
  // The three expected reasons follow list order: no answer gives silent, a different key gives
  // another-zub, and a 500 gives not-zub. The main window, showing other's page, must go back to
  // the app's home.
  Harness harness({.zub = paired(ours.key(), {silent, other.address(), broken.address()}),
                   .main_url = other.address() + "/somewhere"});
  harness.start_loop();
  const json unreachable = {{"kind", "unreachable"},
                            {"tried",
                             {{{"address", silent}, {"why", "silent"}},
                              {{"address", other.address()}, {"why", "another-zub"}},
                              {{"address", broken.address()}, {"why", "not-zub"}}}}};
  ASSERT_TRUE(eventually([&] { return phase_of(harness) == unreachable; }));
  EXPECT_TRUE(
      eventually([&] { return harness.platform.shown_url("main") == "zub-app://localhost/"; }));
  // Without a wake-up, the next look follows the pause.
  EXPECT_TRUE(eventually([&] { return count_of(broken, "/identity/proof") >= 2; }));
}

TEST(SearchLoop, AnEmptyListIsUnreachableWithNothingTried) {
  // Only the key is used; with no address there is nothing to try, so tried is an empty array.
  Harness harness({.zub = paired(start_zub().key(), {})});
  harness.start_loop();
  EXPECT_TRUE(eventually([&] {
    return phase_of(harness) == json({{"kind", "unreachable"}, {"tried", json::array()}});
  }));
}

TEST(SearchLoop, AWakeUpStartsTheNextLookWithoutThePause) {
  auto zub = start_zub();
  zub.misbehave("/identity/proof", {.status = 500});
  // The 500 makes the first look end unreachable.
  Harness harness({.zub = paired(zub.key(), {zub.address()})});
  // A pause longer than the test may take: only a wake-up can start the second look.
  harness.start_loop({.look_pause = 1h, .watch_interval = 1h, .retry_pause = 1h});
  ASSERT_TRUE(eventually([&] { return phase_of(harness)["kind"] == "unreachable"; }));
  // With the server answering again, look_again's wake-up is the only thing that can start the
  // second look.
  zub.behave();
  EXPECT_EQ(harness.call("look_again"), "null");
  EXPECT_TRUE(eventually([&] { return is_connected_to(harness, zub.address()); }));
}

TEST(SearchLoop, ForgettingDuringALookDropsItsOutcome) {
  auto zub = start_zub();
  // The 600 ms delay keeps the look's proof pending; the wait below makes sure the look is already
  // in flight before forgetting.
  zub.misbehave("/identity/proof", {.delay = 600ms});
  Harness harness({.zub = paired(zub.key(), {zub.address()})});
  harness.start_loop();
  ASSERT_TRUE(eventually([&] { return !zub.seen().empty(); }));
  // The look's proof waits; forgetting proves at once and resets everything before it ends.
  zub.behave();
  EXPECT_EQ(harness.call("forget_zub"), "null");
  EXPECT_EQ(phase_of(harness), json({{"kind", "setup"}}));
  std::this_thread::sleep_for(800ms);  // the look's proof has ended by now
  EXPECT_EQ(phase_of(harness), json({{"kind", "setup"}}));
  // One more pass of the loop has used up the wake-up of forget_zub.
  EXPECT_FALSE(harness.woken());
  // No navigation may ever have targeted the forgotten Zub, and the saved file must hold "null".
  for (const auto& navigation : harness.platform.navigations()) {
    EXPECT_FALSE(navigation.url.starts_with(zub.address()));
  }
  EXPECT_EQ(harness.file_text(), "null");
}

TEST(SearchLoop, ALookForAKeyNoLongerPairedIsDropped) {
  auto old_zub = start_zub();
  auto new_zub = start_zub();
  // The old server keeps its own key while new_zub has another, and the old look's late outcome
  // must not connect or navigate to the old address even though that address has joined the new
  // pairing.
  old_zub.misbehave("/identity/proof", {.delay = 600ms});
  Harness harness({.zub = paired(old_zub.key(), {old_zub.address()})});
  harness.start_loop();
  ASSERT_TRUE(eventually([&] { return !old_zub.seen().empty(); }));
  old_zub.behave();
  // While the look proves the old address with the old key, the user pairs anew, and the old
  // address joins the new pairing.
  ASSERT_EQ(harness.call("forget_zub"), "null");
  ASSERT_TRUE(harness.call("find_zub", {{"address", new_zub.address()}}));
  ASSERT_EQ(harness.call("trust_zub"), "null");
  ASSERT_EQ(harness.call("add_address", {{"address", old_zub.address()}}), "null");
  ASSERT_TRUE(eventually([&] { return is_connected_to(harness, new_zub.address()); }));
  for (const auto& navigation : harness.platform.navigations()) {
    EXPECT_FALSE(navigation.url.starts_with(old_zub.address())) << navigation.url;
  }
}

TEST(SearchLoop, RemovingTheConnectedAddressConnectsToAnother) {
  TempFolder keys;
  auto first = start_zub({.key_file = keys.path() / "key"});
  auto second = start_zub({.key_file = keys.path() / "key"});
  Harness harness({.zub = paired(first.key(), {first.address(), second.address()})});
  harness.platform.user_sets_cookie(
      "main", {.name = "__Host-zub", .value = first.sign_in(), .domain = "127.0.0.1", .path = "/"});
  harness.start_loop();
  ASSERT_TRUE(eventually([&] { return is_connected_to(harness, first.address()); }));

  // Removing the connected address must delete exactly one cookie, the __Host-zub sign-in, then
  // the loop moves to second. The file keeps only second, now also as the last address.
  EXPECT_EQ(harness.call("remove_address", {{"address", first.address()}}), "null");
  ASSERT_EQ(harness.platform.cookies_deleted().size(), 1u);
  EXPECT_EQ(harness.platform.cookies_deleted()[0].cookie.name, "__Host-zub");
  ASSERT_TRUE(eventually([&] { return is_connected_to(harness, second.address()); }));
  EXPECT_EQ(harness.file_text(),
            pairing::pairing_text(paired(first.key(), {second.address()}, second.address())));
}

TEST(SearchLoop, ThePageOfASavedAddressKeepsItsPathAndQueryAtTheNewAddress) {
  TempFolder keys;
  auto gone = start_zub({.key_file = keys.path() / "key"});
  auto here = start_zub({.key_file = keys.path() / "key"});
  // The 503 fails the saved address. The main URL's path and query are expected on here's address,
  // but the "#top" fragment is dropped.
  gone.misbehave("/identity/proof", {.status = 503});
  Harness harness({.zub = paired(here.key(), {gone.address(), here.address()}),
                   .main_url = gone.address() + "/inbox?tab=2#top"});
  harness.start_loop();
  ASSERT_TRUE(eventually([&] { return is_connected_to(harness, here.address()); }));
  EXPECT_TRUE(eventually(
      [&] { return harness.platform.shown_url("main") == here.address() + "/inbox?tab=2"; }));
}

// A page of another origin is not moved; the window goes to the Zub's root.
TEST(SearchLoop, APageOfAnotherOriginIsNotCarried) {
  auto zub = start_zub();
  Harness harness({.zub = paired(zub.key(), {zub.address()}),
                   .main_url = "https://elsewhere.example/inbox?tab=2"});
  harness.start_loop();
  ASSERT_TRUE(eventually([&] { return is_connected_to(harness, zub.address()); }));
  EXPECT_TRUE(
      eventually([&] { return harness.platform.shown_url("main") == zub.address() + "/"; }));
}

TEST(SearchLoop, TheFileIsRewrittenOnEveryConnection) {
  auto zub = start_zub();
  Harness harness({.zub = paired(zub.key(), {zub.address()}, zub.address())});
  // The saved file is deleted before the loop starts; connecting must write it again in full.
  std::filesystem::remove(harness.saved_path());
  harness.start_loop();
  ASSERT_TRUE(eventually([&] { return is_connected_to(harness, zub.address()); }));
  EXPECT_EQ(harness.file_text(),
            pairing::pairing_text(paired(zub.key(), {zub.address()}, zub.address())));
}

struct CarryCase {
  // Each instance sets one of the two: the user's cookie gets expires, and the carried cookie is
  // expected with both expires and max_age taken from the case.
  std::optional<std::chrono::system_clock::time_point> expires;
  std::optional<std::int64_t> max_age;
};

class CookieCarry : public ::testing::TestWithParam<CarryCase> {};

// The Zub moves from one host to another: the sign-in goes with it.
TEST_P(CookieCarry, TheSignInIsCarriedToTheNewHost) {
  TempFolder folder;
  TrustedAuthority authority;
  auto old_home = start_zub({.key_file = folder.path() / "key"});
  auto new_home = start_zub({.tls = authority.server(), .key_file = folder.path() / "key"});
  // The old home fails, so the look connects at the moved address and must carry the sign-in
  // there.
  old_home.misbehave("/identity/proof", {.status = 500});
  const auto moved_to = "https://localhost:" + std::to_string(new_home.port());

  Harness harness(
      {.zub = paired(old_home.key(), {old_home.address(), moved_to}, old_home.address())});
  harness.platform.user_sets_cookie("main", {.name = "__Host-zub",
                                             .value = "session-1",
                                             .domain = "127.0.0.1",
                                             .path = "/",
                                             .expires = GetParam().expires});
  harness.start_loop();
  ASSERT_TRUE(eventually([&] { return is_connected_to(harness, moved_to); }));

  // The carried cookie is expected for domain localhost, marked secure, http-only, SameSite Strict
  // and not partitioned, with the same value.
  const platform::Cookie carried{.name = "__Host-zub",
                                 .value = "session-1",
                                 .domain = "localhost",
                                 .path = "/",
                                 .secure = true,
                                 .http_only = true,
                                 .same_site = platform::SameSite::Strict,
                                 .partitioned = false,
                                 .expires = GetParam().expires,
                                 .max_age = GetParam().max_age};
  // Exactly one cookie was set, in the main window.
  EXPECT_EQ(harness.platform.cookies_set(),
            (std::vector<platform::testing::CookieChange>{{"main", carried}}));
  // The old cookie stays where it was.
  EXPECT_EQ(harness.platform.cookie_store("main").front().domain, "127.0.0.1");
}

// The first case expires 240 hours ahead; the second has no expiry, and its carried cookie is
// expected to have a max_age of 31,536,000.
INSTANTIATE_TEST_SUITE_P(
    Expiry, CookieCarry,
    ::testing::Values(CarryCase{std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                                    std::chrono::system_clock::now() + std::chrono::hours(240)),
                                std::nullopt},
                      CarryCase{std::nullopt, 31'536'000}));

TEST(SearchLoop, NoCookieIsCarriedWithoutAnotherLastAddress) {
  auto zub = start_zub();
  // A cookie is carried only from a different last address: with none, or with the address being
  // connected, nothing may be set.
  for (const auto& last : {std::optional<std::string>(), std::optional(zub.address())}) {
    SCOPED_TRACE(last.value_or("no last address"));
    Harness harness({.zub = paired(zub.key(), {zub.address()}, last)});
    harness.platform.user_sets_cookie(
        "main", {.name = "__Host-zub", .value = "s", .domain = "127.0.0.1", .path = "/"});
    harness.start_loop();
    ASSERT_TRUE(eventually([&] { return is_connected_to(harness, zub.address()); }));
    EXPECT_TRUE(harness.platform.cookies_set().empty());
  }
}

// Runs `then` on the event loop as soon as the core has asked to set a cookie (gives up after 8 s).
// The search loop's next call that waits for the event loop queues behind it, so `then` comes
// first.
void once_a_cookie_is_set(
    platform::testing::TestPlatform& platform, std::function<void()> then,
    std::chrono::steady_clock::time_point give_up = std::chrono::steady_clock::now() + 8s) {
  // Posts itself on the event loop pass after pass. Once a cookie has been set it runs then once;
  // otherwise it posts again until give_up, after which it stops without ever running then.
  // platform is captured by reference, so it must outlive these passes.
  platform.post([&platform, then = std::move(then), give_up]() mutable {
    if (!platform.cookies_set().empty()) {
      then();
    } else if (std::chrono::steady_clock::now() < give_up) {
      // Passes the same give_up, so the deadline stays fixed from the first call.
      once_a_cookie_is_set(platform, std::move(then), give_up);
    }
  });
}

TEST(SearchLoop, AnAddressRemovedWhileTheCookieIsCarriedIsNotConnected) {
  TempFolder keys;
  auto old_home = start_zub({.key_file = keys.path() / "key"});
  auto new_home = start_zub({.key_file = keys.path() / "key"});
  old_home.misbehave("/identity/proof", {.status = 500});
  Harness harness({.zub = paired(old_home.key(), {old_home.address(), new_home.address()},
                                 old_home.address())});
  harness.platform.user_sets_cookie(
      "main", {.name = "__Host-zub", .value = "s", .domain = "127.0.0.1", .path = "/"});
  // What remove_address does, at the moment the proven address's cookie is being set.
  once_a_cookie_is_set(harness.platform, [&] {
    // Holds the state lock while erasing the new address and saving, then signals the wake, doing
    // by hand what remove_address does.
    auto state = harness.shell->state.lock();
    std::erase(state->zub->addresses, new_home.address());
    EXPECT_TRUE(pairing::save_zub(harness.saved_path(), state->zub));
    harness.shell->wake.signal();
  });
  // Hour-long pauses ensure that only the wake can start the next look.
  harness.start_loop({.look_pause = 1h, .watch_interval = 1h, .retry_pause = 1h});

  // The next look starts at once and finds only the old address.
  const json unreachable = {{"kind", "unreachable"},
                            {"tried", {{{"address", old_home.address()}, {"why", "not-zub"}}}}};
  ASSERT_TRUE(eventually([&] { return phase_of(harness) == unreachable; }));
  // The carry toward new_home did happen, exactly once, but no navigation may reach new_home, and
  // the file keeps only the old address.
  EXPECT_EQ(harness.platform.cookies_set().size(), 1u);
  for (const auto& navigation : harness.platform.navigations()) {
    EXPECT_FALSE(navigation.url.starts_with(new_home.address())) << navigation.url;
  }
  EXPECT_EQ(harness.file_text(), pairing::pairing_text(paired(old_home.key(), {old_home.address()},
                                                              old_home.address())));
}

}  // namespace
}  // namespace zub::testing
