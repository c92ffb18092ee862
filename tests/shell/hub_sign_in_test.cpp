/*
 * Drives the hub sign-in end to end. sign_in_with_hub sends the main window to the hub. The user
 * then lands on a return host under the hub domain, and the app looks up that host's label at the
 * hub. If the listed address equals the return origin and the Zub there proves the listed key, the
 * app offers it as from_hub. Otherwise it reports one of four hub_failure messages. Either way the
 * window goes back to the app's home. The tests also race the lookup against find_zub, trust_zub,
 * forget_zub, a second hand-off and a closed window.
 */
#include <gtest/gtest.h>

#include "harness.hpp"
#include "test_hub.hpp"

namespace zub::testing {
namespace {

using nlohmann::json;

// The label is what the app looks up at /api/zubs/; kSent is the origin the hub sends the window
// to.
const std::string kId = "z0a1b2c3d4";
const std::string kSent = "https://" + kId + ".zubs.localhost";
const std::string kNoAccount =
    "Couldn't reach your Zub account. Check the connection and try again.";
const std::string kNotListed = "Your Zub account doesn't list a Zub at that address.";
const std::string kOtherAddress =
    "Your Zub account listed a different address than the one it sent this app to.";
const std::string kNoProof =
    "Your Zub didn't answer, or didn't prove it is the Zub your account lists. Check that Zub's "
    "computer is on, then try again.";

// Builds a hub listing in object form.
std::string listed(const std::string& address, const std::string& key) {
  return json{{"address", address}, {"key", key}}.dump();
}

// A hub, a Zub at its return host, and the app at the hub, waiting for the hand-off.
class HubSignIn : public ::testing::Test {
 protected:
  // The Zub listens on 443 with TLS, so kSent, an https origin with no written port, reaches it.
  // The harness is built last, with a 4 s time-out.
  HubSignIn() {
    zub.emplace(start_zub({.port = 443, .tls = authority.server()}));
    hub.emplace(authority.server());
    harness.emplace(
        HarnessOptions{.hub_url = hub->url(), .hub_domain = "zubs.localhost", .timeout = 4s});
  }

  // The user signs in at the hub, which then sends the window to the return URL.
  void hand_off(const std::string& return_url = kSent + "/welcome?from=hub") {
    // A command that succeeds answers with the JSON text null.
    ASSERT_EQ(harness->call("sign_in_with_hub"), "null");
    ASSERT_EQ(harness->platform.shown_url("main"), hub->url() + "/");
    // Navigation within the hub stays in the main window; only the return host starts the lookup.
    harness->platform.user_navigates("main", *url::Url::parse(hub->url() + "/account/zubs"));
    ASSERT_EQ(harness->platform.shown_url("main"), hub->url() + "/account/zubs");
    harness->platform.user_navigates("main", *url::Url::parse(return_url));
  }

  // The view once the outcome is delivered and the window is back on the app's own page.
  json delivered() {
    json view;
    // Both conditions are needed: an outcome alone may arrive before the window is sent back home.
    const bool done = eventually([&] {
      view = harness->view();
      return (!view["from_hub"].is_null() || !view["hub_failure"].is_null()) &&
             harness->platform.shown_url("main") == "zub-app://localhost/";
    });
    if (!done) ADD_FAILURE() << "nothing was delivered";
    return view;
  }

  // Declared first, so it is constructed before the Zub and the hub and destroyed after them.
  Port443 port_443;
  TrustedAuthority authority;
  std::optional<dev_zub::DevZub> zub;
  std::optional<TestHub> hub;
  std::optional<Harness> harness;
};

TEST_F(HubSignIn, TheListedZubIsProvedAndOfferedForTheUsersYes) {
  // Member order and an extra member do not matter to the listing reader.
  hub->answer(kId,
              {.status = 200,
               .body = json{{"key", zub->key()}, {"extra", {1, 2}}, {"address", kSent}}.dump()});
  hand_off();
  const auto view = delivered();
  EXPECT_EQ(view["from_hub"], (json{{"address", kSent}, {"fingerprint", zub->fingerprint()}}));
  EXPECT_EQ(view["hub_failure"], nullptr);
  EXPECT_EQ(view["phase"], json({{"kind", "setup"}}));
  EXPECT_EQ(harness->platform.shown_url("main"), "zub-app://localhost/");
  EXPECT_FALSE(harness->shell->state.lock()->hub_pending);

  // The lookup carries nothing of the app's own.
  const auto requests = hub->seen();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/api/zubs/" + kId);
  // The lookup must carry no cookie or credentials.
  for (const auto& [name, value] : requests[0].headers) {
    EXPECT_NE(name, "Cookie");
    EXPECT_NE(name, "Authorization");
  }

  EXPECT_EQ(harness->call("trust_zub"), "null");
  // The pairing file keeps the listed key and only the address the hub sent.
  EXPECT_EQ(harness->file_text(), pairing::pairing_text(paired(zub->key(), {kSent})));
  EXPECT_EQ(harness->view()["from_hub"], nullptr);
}

TEST_F(HubSignIn, AListingAsAnArrayIsReadTheSame) {
  // In array form the address comes first and the key second.
  hub->answer(kId, {.status = 200, .body = json{kSent, zub->key()}.dump()});
  hand_off();
  EXPECT_EQ(delivered()["from_hub"]["address"], kSent);
}

struct FailureCase {
  std::string name;
  int status;
  std::string body;
  std::string message;
};

class HubFailure : public HubSignIn, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HubFailure, EachFailureHasItsMessage) {
  auto body = GetParam().body;
  // The key exists only at run time, so each {key} is replaced; each search restarts from the
  // front of the body.
  for (const auto& [placeholder, value] : {std::pair{std::string("{key}"), zub->key()}}) {
    for (auto at = body.find(placeholder); at != std::string::npos; at = body.find(placeholder)) {
      body.replace(at, placeholder.size(), value);
    }
  }
  hub->answer(kId, {.status = GetParam().status, .body = body});
  hand_off();
  const auto view = delivered();
  EXPECT_EQ(view["hub_failure"], GetParam().message);
  EXPECT_EQ(view["from_hub"], nullptr);
  EXPECT_EQ(harness->platform.shown_url("main"), "zub-app://localhost/");
  EXPECT_EQ(harness->call("trust_zub"), std::unexpected(json("Find Zub first.")));
}

// 404 and 500 both mean not listed. An unreadable listing means the account could not be reached.
// A listed address that differs from kSent only by a slash, a written :443 or letter case counts
// as another address, so the comparison is exact. A wrong or malformed key means no proof.
INSTANTIATE_TEST_SUITE_P(
    Cases, HubFailure,
    ::testing::Values(
        FailureCase{"NotFound", 404, "{}", kNotListed},
        FailureCase{"ServerError", 500, "{}", kNotListed},
        FailureCase{"Html", 200, "<html>hub</html>", kNoAccount},
        FailureCase{"NoKey", 200, R"({"address":")" + kSent + R"("})", kNoAccount},
        FailureCase{"KeyTwice", 200,
                    R"({"address":")" + kSent + R"(","key":"{key}","key":"{key}"})", kNoAccount},
        FailureCase{"KeyNotText", 200, R"({"address":")" + kSent + R"(","key":5})", kNoAccount},
        FailureCase{"ThreeElements", 200, R"([")" + kSent + R"(","{key}","x"])", kNoAccount},
        FailureCase{"TrailingGarbage", 200, R"({"address":")" + kSent + R"(","key":"{key}"} x)",
                    kNoAccount},
        FailureCase{"TrailingSlash", 200, R"({"address":")" + kSent + R"(/","key":"{key}"})",
                    kOtherAddress},
        FailureCase{"WrittenPort", 200, R"({"address":")" + kSent + R"(:443","key":"{key}"})",
                    kOtherAddress},
        FailureCase{"UpperCase", 200,
                    R"({"address":"https://Z0A1B2C3D4.zubs.localhost","key":"{key}"})",
                    kOtherAddress},
        FailureCase{
            "AnotherKey", 200,
            R"({"address":")" + kSent + R"(","key":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"})",
            kNoProof},
        FailureCase{"KeyNotAKey", 200, R"({"address":")" + kSent + R"(","key":"not a key"})",
                    kNoProof}),
    [](const auto& info) { return info.param.name; });

TEST_F(HubSignIn, AHubThatListsAnotherAddressGetsNothingSentThere) {
  auto elsewhere = start_zub();
  hub->answer(kId, {.status = 200, .body = listed(elsewhere.address(), elsewhere.key())});
  hand_off();
  EXPECT_EQ(delivered()["hub_failure"], kOtherAddress);
  // When the listed address differs, the app contacts neither Zub.
  EXPECT_TRUE(elsewhere.seen().empty());
  EXPECT_TRUE(zub->seen().empty());
}

TEST_F(HubSignIn, AZubThatDoesNotAnswerFails) {
  // Nothing listens at kSent any more; the listed key comes from a Zub started and dropped at
  // once.
  zub.reset();
  hub->answer(kId, {.status = 200, .body = listed(kSent, start_zub().key())});
  hand_off();
  EXPECT_EQ(delivered()["hub_failure"], kNoProof);
}

TEST_F(HubSignIn, AHubThatDoesNotAnswerFails) {
  const auto hub_url = hub->url();
  // The hub is gone, so its URL leads nowhere; the rebuilt harness has the default time-out.
  hub.reset();
  harness.emplace(HarnessOptions{.hub_url = hub_url, .hub_domain = "zubs.localhost"});
  ASSERT_EQ(harness->call("sign_in_with_hub"), "null");
  // Going straight to the return host, without visiting the hub's pages, still starts the lookup.
  harness->platform.user_navigates("main", *url::Url::parse(kSent + "/"));
  EXPECT_EQ(delivered()["hub_failure"], kNoAccount);
}

TEST_F(HubSignIn, SigningInAgainClearsTheLastOutcomeAndTheCandidate) {
  hub->answer(kId, {.status = 404, .body = {}});
  hand_off();
  EXPECT_EQ(delivered()["hub_failure"], kNotListed);
  auto typed = start_zub();
  // find_zub leaves a typed candidate, which signing in again must clear along with the last
  // outcome.
  ASSERT_TRUE(harness->call("find_zub", {{"address", typed.address()}}));
  ASSERT_EQ(harness->call("sign_in_with_hub"), "null");
  const auto view = harness->view();
  EXPECT_EQ(view["hub_failure"], nullptr);
  EXPECT_EQ(view["from_hub"], nullptr);
  EXPECT_TRUE(harness->shell->state.lock()->hub_pending);
  EXPECT_EQ(harness->call("trust_zub"), std::unexpected(json("Find Zub first.")));
}

TEST_F(HubSignIn, WhilePairedItIsRefusedAndNothingChanges) {
  // While paired, signing in is refused and the window never leaves home.
  harness.emplace(HarnessOptions{.zub = paired(zub->key(), {zub->address()}),
                                 .hub_url = hub->url(),
                                 .hub_domain = "zubs.localhost"});
  EXPECT_EQ(harness->call("sign_in_with_hub"),
            std::unexpected(json("This app already has a Zub. Forget it first to use another.")));
  EXPECT_FALSE(harness->shell->state.lock()->hub_pending);
  EXPECT_TRUE(harness->platform.navigations().empty());
}

TEST_F(HubSignIn, WithoutAMainWindowThePendingStateStays) {
  {
    auto state = harness->shell->state.lock();
    state->candidate = zub::server::Proven{zub->address(), zub->key()};
    state->from_hub = shell::Found{kSent, zub->fingerprint()};
    state->hub_failure = kNotListed;
  }
  harness->platform.close_window("main");
  // Even though the command fails, the state checks below show it already cleared the outcome and
  // candidate and set hub_pending.
  EXPECT_EQ(harness->call("sign_in_with_hub"), std::unexpected(json("The window is gone.")));
  auto state = harness->shell->state.lock();
  EXPECT_TRUE(state->hub_pending);
  EXPECT_EQ(state->candidate, std::nullopt);
  EXPECT_EQ(state->from_hub, std::nullopt);
  EXPECT_EQ(state->hub_failure, std::nullopt);
}

TEST_F(HubSignIn, AHubUrlThatDoesNotParseGivesTheParsersText) {
  harness.emplace(HarnessOptions{.hub_url = "https://exa mple", .hub_domain = "zubs.localhost"});
  const auto answer = harness->call("sign_in_with_hub");
  ASSERT_FALSE(answer);
  // The hub URL's parse error is passed through as it stands.
  EXPECT_EQ(answer.error(), url::Url::parse("https://exa mple").error());
}

TEST_F(HubSignIn, ForgettingWhileTheHubAnswersDropsTheOutcome) {
  // A held answer waits until release, so the test can act while the lookup is in flight.
  hub->answer(kId, {.status = 200, .body = listed(kSent, zub->key()), .held = true});
  hand_off();
  // Waits until the lookup has reached the hub, so forget_zub lands during it.
  ASSERT_TRUE(eventually([&] { return !hub->seen().empty(); }));
  EXPECT_EQ(harness->call("forget_zub"), "null");
  hub->release();
  harness->tasks.stop();  // the hub task has ended
  const auto view = harness->view();
  EXPECT_EQ(view["from_hub"], nullptr);
  EXPECT_EQ(view["hub_failure"], nullptr);
  EXPECT_EQ(harness->platform.shown_url("main"), "zub-app://localhost/");
  // The hub's pages are not the main window's any more.
  harness->platform.user_navigates("main", *url::Url::parse(hub->url() + "/after"));
  EXPECT_EQ(harness->platform.shown_url("main"), "zub-app://localhost/");
  EXPECT_EQ(harness->platform.opened(), std::vector<std::string>{hub->url() + "/after"});
}

TEST_F(HubSignIn, TheHubsZubReplacesACandidateFoundMeanwhile) {
  auto typed = start_zub();
  hub->answer(kId, {.status = 200, .body = listed(kSent, zub->key()), .held = true});
  hand_off();
  // A candidate found during the lookup is replaced by the hub's Zub once that Zub is proved.
  ASSERT_TRUE(harness->call("find_zub", {{"address", typed.address()}}));
  hub->release();
  EXPECT_EQ(delivered()["from_hub"]["address"], kSent);
  EXPECT_EQ(harness->call("trust_zub"), "null");
  EXPECT_EQ(harness->file_text(), pairing::pairing_text(paired(zub->key(), {kSent})));
}

TEST_F(HubSignIn, AFailureLeavesACandidateFoundMeanwhile) {
  auto typed = start_zub();
  hub->answer(kId, {.status = 404, .body = {}, .held = true});
  hand_off();
  // The hub's failure leaves the typed candidate in place, so trust_zub pairs that one.
  ASSERT_TRUE(harness->call("find_zub", {{"address", typed.address()}}));
  hub->release();
  EXPECT_EQ(delivered()["hub_failure"], kNotListed);
  EXPECT_EQ(harness->call("trust_zub"), "null");
  EXPECT_EQ(harness->file_text(), pairing::pairing_text(paired(typed.key(), {typed.address()})));
}

TEST_F(HubSignIn, OfTwoHandOffsTheFirstToDeliverCounts) {
  const std::string slow_id = "zslow00000";
  // The slow label's lookup is held; the second hand-off answers at once and delivers first.
  hub->answer(slow_id, {.status = 404, .body = {}, .held = true});
  hub->answer(kId, {.status = 200, .body = listed(kSent, zub->key())});
  ASSERT_EQ(harness->call("sign_in_with_hub"), "null");
  harness->platform.user_navigates("main",
                                   *url::Url::parse("https://" + slow_id + ".zubs.localhost/"));
  harness->platform.user_navigates("main", *url::Url::parse(kSent + "/"));
  EXPECT_EQ(delivered()["from_hub"]["address"], kSent);
  hub->release();
  harness->tasks.stop();  // both hub tasks have ended
  // Both lookups were made, yet the slow one's later 404 leaves no failure behind.
  EXPECT_EQ(hub->seen().size(), 2u);
  EXPECT_EQ(harness->view()["hub_failure"], nullptr);
}

TEST_F(HubSignIn, PairingMeanwhileDropsTheOutcomeAndKeepsThePendingFlag) {
  auto typed = start_zub();
  hub->answer(kId, {.status = 200, .body = listed(kSent, zub->key()), .held = true});
  hand_off();
  ASSERT_TRUE(harness->call("find_zub", {{"address", typed.address()}}));
  // Pairing during the lookup drops its outcome but leaves hub_pending set.
  ASSERT_EQ(harness->call("trust_zub"), "null");
  hub->release();
  harness->tasks.stop();  // the hub task has ended
  EXPECT_EQ(harness->view()["from_hub"], nullptr);
  EXPECT_TRUE(harness->shell->state.lock()->hub_pending);
  EXPECT_EQ(harness->file_text(), pairing::pairing_text(paired(typed.key(), {typed.address()})));
}

}  // namespace
}  // namespace zub::testing
