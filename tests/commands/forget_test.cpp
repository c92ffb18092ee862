/*
 * Tests forget_zub. It clears the pairing and any unpaired progress, sends the main window back to
 * the app's start page and deletes the window's cookies. It signs out only at a Zub that proved
 * the saved key. The ForgetPaired fixture sets up three saved addresses with one cookie each, so a
 * single run shows which host gets a sign-out and which cookies go. Further tests cover a failed
 * save and the watch loop staying idle afterwards.
 */
#include <gtest/gtest.h>

#include "harness.hpp"

namespace zub::testing {
namespace {

using nlohmann::json;

// Takes one snapshot of the requests the dev Zub has seen and counts those whose path matches,
// using the member projection.
std::size_t count_of(const dev_zub::DevZub& zub, std::string_view path) {
  const auto seen = zub.seen();
  return std::ranges::count(seen, path, &dev_zub::SeenRequest::path);
}

// A __Host-zub cookie for the given host with path /, the shape each cookie in these tests takes.
platform::Cookie signed_in(std::string value, std::string domain) {
  return {
      .name = "__Host-zub", .value = std::move(value), .domain = std::move(domain), .path = "/"};
}

// Even unpaired, forget_zub clears the candidate left by find_zub and the hub fields set by hand,
// returns to Setup and sends main to the start URL. No file is written, no tooltip is set and the
// loop is not woken.
TEST(ForgetZub, UnpairedItDropsTheFoundZubAndTheHubSignIn) {
  auto zub = start_zub();
  Harness harness({.main_url = "https://hub.test/sign-in"});
  ASSERT_TRUE(harness.call("find_zub", {{"address", zub.address()}}));
  {
    auto state = harness.shell->state.lock();
    state->from_hub = shell::Found{"https://z000000000.zubs.test", "F"};
    state->hub_failure = "failed";
    state->hub_pending = true;
  }
  EXPECT_EQ(harness.call("forget_zub"), "null");
  {
    auto state = harness.shell->state.lock();
    EXPECT_EQ(state->candidate, std::nullopt);
    EXPECT_EQ(state->from_hub, std::nullopt);
    EXPECT_EQ(state->hub_failure, std::nullopt);
    EXPECT_FALSE(state->hub_pending);
    EXPECT_EQ(state->phase, shell::Phase(shell::Setup{}));
  }
  EXPECT_EQ(harness.file_text(), std::nullopt);
  EXPECT_EQ(harness.platform.shown_url("main"), "zub-app://localhost/");
  EXPECT_TRUE(harness.platform.tooltips("zub").empty());
  EXPECT_FALSE(harness.woken());
}

// Three saved addresses on three hosts, the window holding a cookie for each: nothing answers
// at the first; the second proves the key and the user is signed in there; at the third another
// Zub answers.
class ForgetPaired : public ::testing::Test {
 protected:
  // Both dev Zubs use certificates from one authority, and only ours holds the paired key. second,
  // the localhost port of ours, is the connected address. third is other's port on 127.0.0.1.
  // session is a real sign-in at ours, so the sign-out request can be checked for it.
  ForgetPaired() {
    ours.emplace(start_zub({.tls = authority.server()}));
    other.emplace(start_zub({.tls = authority.server()}));
    second = "https://localhost:" + std::to_string(ours->port());
    third = "https://127.0.0.1:" + std::to_string(other->port());
    harness.emplace(HarnessOptions{.zub = paired(ours->key(), {first, second, third}, second),
                                   .main_url = second + "/inbox",
                                   .timeout = 2s});
    session = ours->sign_in();
    harness->platform.user_sets_cookie("main", signed_in(session, "localhost"));
    harness->platform.user_sets_cookie("main", signed_in("for-127", "127.0.0.1"));
    harness->platform.user_sets_cookie("main", signed_in("for-silent", "silent.zubs.localhost"));
    auto state = harness->shell->state.lock();
    state->phase = shell::Connected{second};
    state->inbox = 4;
  }

  // The state every forget in the fixture must leave behind: the setup view, no inbox count, a
  // file holding null, main on the start page, the tooltip back to Zub and one wake-up. main's
  // cookie store is polled with eventually until it is empty.
  void expect_forgotten() {
    EXPECT_EQ(
        harness->view(),
        json::parse(R"({"phase":{"kind":"setup"},"zub":null,"from_hub":null,"hub_failure":null})"));
    EXPECT_EQ(harness->shell->state.lock()->inbox, std::nullopt);
    EXPECT_EQ(harness->file_text(), "null");
    EXPECT_EQ(harness->platform.shown_url("main"), "zub-app://localhost/");
    EXPECT_EQ(harness->last_tooltip(), "Zub");
    EXPECT_TRUE(harness->woken());
    EXPECT_TRUE(eventually([&] { return harness->platform.cookie_store("main").empty(); }));
  }

  TrustedAuthority authority;
  std::optional<dev_zub::DevZub> ours;
  std::optional<dev_zub::DevZub> other;
  std::string first = "https://silent.zubs.localhost:" + silent_address().substr(17);
  std::string second;
  std::string third;
  std::string session;
  std::optional<Harness> harness;
};

// Only ours proves the key, so exactly one POST sign-out reaches it. It carries the session
// cookie, the connected address as Origin and an empty JSON object as body. The other Zub never
// receives a cookie. All three cookies are then deleted in the order of the saved addresses.
TEST_F(ForgetPaired, SignsOutOnlyWhereTheKeyIsProvedAndDeletesEveryCookie) {
  EXPECT_EQ(harness->call("forget_zub"), "null");
  const auto seen = ours->seen();
  const auto sign_out = std::ranges::find(seen, "/auth/sign-out", &dev_zub::SeenRequest::path);
  ASSERT_NE(sign_out, seen.end());
  EXPECT_EQ(count_of(*ours, "/auth/sign-out"), 1u);
  EXPECT_EQ(sign_out->method, "POST");
  EXPECT_EQ(sign_out->header("Cookie"), "__Host-zub=" + session);
  EXPECT_EQ(sign_out->header("Origin"), second);
  EXPECT_EQ(sign_out->header("Content-Type"), "application/json");
  EXPECT_EQ(sign_out->body, "{}");
  // Another Zub answered at the third address: it proved nothing and got no cookie.
  EXPECT_EQ(count_of(*other, "/auth/sign-out"), 0u);
  for (const auto& request : other->seen()) EXPECT_EQ(request.header("Cookie"), std::nullopt);
  std::vector<std::string> deleted;
  for (const auto& change : harness->platform.cookies_deleted())
    deleted.push_back(change.cookie.value);
  EXPECT_EQ(deleted, (std::vector<std::string>{"for-silent", session, "for-127"}));
  expect_forgotten();
}

// A 500 answer, or no answer within the harness's 2s timeout, does not stop the forget. Each round
// builds a new paired harness and signs in again, because the round before emptied everything.
TEST_F(ForgetPaired, ASignOutThatFailsChangesNothing) {
  for (const auto& misbehaviour :
       {dev_zub::Misbehaviour{.status = 500}, dev_zub::Misbehaviour{.never_answer = true}}) {
    ours->misbehave("/auth/sign-out", misbehaviour);
    EXPECT_EQ(harness->call("forget_zub"), "null");
    expect_forgotten();
    // Pair again for the next round.
    harness.emplace(HarnessOptions{.zub = paired(ours->key(), {first, second, third}, second),
                                   .main_url = second + "/inbox",
                                   .timeout = 2s});
    harness->platform.user_sets_cookie("main", signed_in(ours->sign_in(), "localhost"));
  }
}

// With the cookies removed before forgetting, no sign-out is sent and there is nothing to delete,
// yet the rest of the forget still happens.
TEST_F(ForgetPaired, AZubWithoutTheCookieIsNotSignedOut) {
  harness->platform.user_removes_cookies("main");
  EXPECT_EQ(harness->call("forget_zub"), "null");
  EXPECT_EQ(count_of(*ours, "/auth/sign-out"), 0u);
  EXPECT_TRUE(harness->platform.cookies_deleted().empty());
  expect_forgotten();
}

// When the file can't be written, memory is reset to Setup with no pairing. The file keeps the old
// pairing, main stays on the inbox, no tooltip is set and nothing wakes.
TEST(ForgetZub, AFailedSaveResetsOnlyTheMemory) {
  auto zub = start_zub();
  Harness harness({.zub = paired(zub.key(), {zub.address()}, zub.address()),
                   .main_url = zub.address() + "/inbox",
                   .unwritable = true});
  harness.shell->state.lock()->phase = shell::Connected{zub.address()};
  const auto answer = harness.call("forget_zub");
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().get<std::string>().starts_with("Couldn't save Zub's addresses: "));
  EXPECT_EQ(harness.view()["phase"], json({{"kind", "setup"}}));
  EXPECT_EQ(harness.view()["zub"], nullptr);
  EXPECT_EQ(harness.file_text(),
            pairing::pairing_text(paired(zub.key(), {zub.address()}, zub.address())));
  EXPECT_EQ(harness.platform.shown_url("main"), zub.address() + "/inbox");
  EXPECT_TRUE(harness.platform.tooltips("zub").empty());
  EXPECT_FALSE(harness.woken());
}

TEST(ForgetZub, ThenTheLoopWaitsInSetup) {
  auto zub = start_zub();
  Harness harness({.zub = paired(zub.key(), {zub.address()})});
  harness.start_loop();
  ASSERT_TRUE(eventually([&] { return harness.view()["phase"]["kind"] == "connected"; }));
  EXPECT_EQ(harness.call("forget_zub"), "null");
  std::this_thread::sleep_for(300ms);  // a watch cycle under way when forgetting ends by now
  // Counting proofs after the first pause and again 300ms later shows whether the loop still
  // proves. An equal count means it waits in Setup.
  const auto proofs = count_of(zub, "/identity/proof");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(count_of(zub, "/identity/proof"), proofs);
  EXPECT_EQ(harness.view()["phase"], json({{"kind", "setup"}}));
}

}  // namespace
}  // namespace zub::testing
