/*
 * Tests the shell's watch loop against a development Zub. They cover inbox counts in the tray
 * tooltip and in notifications, status and identity answers that are not usable, proofs that fail
 * once or twice, addresses learned and saved to the pairing file, and commands that wake the loop.
 * Most tests start from SignedIn, which pairs the harness with a fresh Zub and can set the sign-in
 * cookie. It then starts the loop and waits until it is connected and showing the Zub. Tests steer
 * the Zub with set_inbox, misbehave and behave, and they wait with eventually on request counts or
 * tooltips rather than on fixed sleeps.
 */
#include <gtest/gtest.h>

#include "harness.hpp"
#include "loop_checks.hpp"

namespace zub::testing {
namespace {

using nlohmann::json;

// Connected to a dev Zub where the user has signed in in the main window.
struct SignedIn {
  // Declared before harness, so the Zub exists when the harness is paired with its key and
  // address.
  dev_zub::DevZub zub = start_zub();
  Harness harness{{.zub = paired(zub.key(), {zub.address()})}};

  // With sign_in false no cookie is set, so the loop proves the Zub but calls no procedures; times
  // lets a test stretch or shorten the loop's pauses.
  explicit SignedIn(bool sign_in = true, shell::LoopTimes times = fast_times()) {
    if (sign_in) {
      harness.platform.user_sets_cookie(
          "main",
          {.name = "__Host-zub", .value = zub.sign_in(), .domain = "127.0.0.1", .path = "/"});
    }
    harness.start_loop(times);
    // A failure here is recorded but the constructor returns, so the test goes on and fails on its
    // own checks as well.
    if (!eventually([&] {
          return is_connected_to(harness, zub.address()) &&
                 harness.platform.shown_url("main") == zub.address() + "/";
        })) {
      ADD_FAILURE() << "never connected";
    }
  }
};

TEST(Watch, InboxCountsShowInTheTooltipAndGrowthIsNotified) {
  SignedIn s;
  // The rises 3→5, 5→6 and 2→3 give the three expected notifications, the first as "2 new things";
  // the first count of 3 and the fall from 6 to 2 give none.
  for (const std::uint32_t count : {3u, 5u, 6u, 2u, 3u}) {
    s.zub.set_inbox(count);
    const auto expected = "Zub: " + std::to_string(count) + " waiting in your inbox";
    // Two cycles with the count: an unchanged count is no news.
    const auto before = s.harness.platform.tooltips("zub").size();
    // Both of the last two tooltips must show the count, so at least one cycle saw an unchanged
    // count and did not notify.
    ASSERT_TRUE(eventually([&] {
      const auto tooltips = s.harness.platform.tooltips("zub");
      return tooltips.size() >= before + 2 && tooltips.back() == expected &&
             tooltips[tooltips.size() - 2] == expected;
    })) << count;
  }
  EXPECT_EQ(s.harness.platform.notifications(),
            (std::vector<platform::testing::Notification>{
                {"Zub needs you", "2 new things are in your inbox."},
                {"Zub needs you", "Something new is in your inbox."},
                {"Zub needs you", "Something new is in your inbox."}}));
}

TEST(Watch, ACountOfZeroShowsTheBareName) {
  SignedIn s;
  s.zub.set_inbox(4);
  ASSERT_TRUE(
      eventually([&] { return s.harness.last_tooltip() == "Zub: 4 waiting in your inbox"; }));
  s.zub.set_inbox(0);
  // A count of zero leaves the bare name with no count.
  EXPECT_TRUE(eventually([&] { return s.harness.last_tooltip() == "Zub"; }));
}

TEST(Watch, WithoutTheCookieNoProcedureIsCalled) {
  SignedIn s(false);
  // Waiting for four proofs gives the loop several cycles in which it could have called a
  // procedure.
  ASSERT_TRUE(eventually([&] { return count_of(s.zub, "/identity/proof") >= 4; }));
  EXPECT_EQ(s.harness.last_tooltip(), "Zub");
  EXPECT_EQ(count_of(s.zub, "/trpc/identity"), 0u);
  EXPECT_EQ(count_of(s.zub, "/trpc/status"), 0u);
}

TEST(Watch, SigningOutForgetsTheCountSoTheNextOneIsNotNotified) {
  SignedIn s;
  s.zub.set_inbox(2);
  ASSERT_TRUE(
      eventually([&] { return s.harness.last_tooltip() == "Zub: 2 waiting in your inbox"; }));
  // Removing the cookies signs the user out, and the tooltip goes back to the bare name.
  s.harness.platform.user_removes_cookies("main");
  ASSERT_TRUE(eventually([&] { return s.harness.last_tooltip() == "Zub"; }));
  // Set while signed out, so 9 is the first count after signing in again; with the old count
  // forgotten there is nothing to compare it to and no notification.
  s.zub.set_inbox(9);
  s.harness.platform.user_sets_cookie(
      "main", {.name = "__Host-zub", .value = s.zub.sign_in(), .domain = "127.0.0.1", .path = "/"});
  ASSERT_TRUE(
      eventually([&] { return s.harness.last_tooltip() == "Zub: 9 waiting in your inbox"; }));
  EXPECT_TRUE(s.harness.platform.notifications().empty());
}

TEST(Watch, AStatusAnswerThatIsNotACountChangesNothing) {
  SignedIn s;
  s.zub.set_inbox(3);
  ASSERT_TRUE(
      eventually([&] { return s.harness.last_tooltip() == "Zub: 3 waiting in your inbox"; }));
  // None of these is a count: a negative number, one past the largest 32-bit unsigned value, a
  // fraction, and a body that is not JSON.
  for (const std::string body :
       {R"({"result":{"data":{"inbox":-1}}})", R"({"result":{"data":{"inbox":4294967296}}})",
        R"({"result":{"data":{"inbox":3.5}}})", "<html></html>"}) {
    s.zub.misbehave("/trpc/status", {.body = body});
    const auto before = count_of(s.zub, "/trpc/status");
    // Two more status calls make sure at least one whole cycle has read the bad body.
    ASSERT_TRUE(eventually([&] { return count_of(s.zub, "/trpc/status") >= before + 2; }));
  }
  // A refused status call must also leave the count alone.
  s.zub.misbehave("/trpc/status", {.status = 401});
  const auto before = count_of(s.zub, "/trpc/status");
  ASSERT_TRUE(eventually([&] { return count_of(s.zub, "/trpc/status") >= before + 2; }));
  const auto tooltips = s.harness.platform.tooltips("zub");
  // Every tooltip so far, not only the last, still shows 3.
  EXPECT_TRUE(std::ranges::all_of(
      tooltips, [](const auto& t) { return t == "Zub: 3 waiting in your inbox"; }));
  EXPECT_TRUE(s.harness.platform.notifications().empty());
}

TEST(Watch, OneFailedProofIsRetriedAndTheConnectionStays) {
  // retry_pause is longer than watch_interval, so the single failed proof is followed by a pause
  // before it is tried again.
  SignedIn s(true, {.look_pause = 100ms, .watch_interval = 60ms, .retry_pause = 400ms});
  s.zub.set_inbox(1);
  ASSERT_TRUE(
      eventually([&] { return s.harness.last_tooltip() == "Zub: 1 waiting in your inbox"; }));
  const auto proofs = count_of(s.zub, "/identity/proof");
  s.zub.misbehave("/identity/proof", {.status = 500});
  // This allows up to 8s for the failing proof to be asked.
  ASSERT_TRUE(eventually([&] { return count_of(s.zub, "/identity/proof") > proofs; }, 8s));
  // The Zub answers normally again, so the retried proof succeeds.
  s.zub.behave();
  const auto navigations = s.harness.platform.navigations().size();
  const auto statuses = count_of(s.zub, "/trpc/status");
  ASSERT_TRUE(eventually([&] { return count_of(s.zub, "/trpc/status") > statuses; }));
  EXPECT_TRUE(is_connected_to(s.harness, s.zub.address()));
  // Never left: a new connection would have navigated again.
  EXPECT_EQ(s.harness.platform.navigations().size(), navigations);
}

TEST(Watch, TwoFailedProofsEndTheConnectionAndKeepTheCount) {
  SignedIn s;
  s.zub.set_inbox(1);
  ASSERT_TRUE(
      eventually([&] { return s.harness.last_tooltip() == "Zub: 1 waiting in your inbox"; }));
  // From here every proof fails, and after two failures the phase becomes unreachable with the
  // reason "not-zub".
  s.zub.misbehave("/identity/proof", {.status = 500});
  const json unreachable = {{"kind", "unreachable"},
                            {"tried", {{{"address", s.zub.address()}, {"why", "not-zub"}}}}};
  ASSERT_TRUE(eventually([&] { return s.harness.view()["phase"] == unreachable; }));
  // The count from before the connection ended stays in the tooltip.
  EXPECT_EQ(s.harness.last_tooltip(), "Zub: 1 waiting in your inbox");
  // The pairing file is still the one for this Zub at its own address.
  EXPECT_EQ(s.harness.file_text(),
            pairing::pairing_text(paired(s.zub.key(), {s.zub.address()}, s.zub.address())));
}

TEST(Watch, LearnedHttpsAddressesAreMergedAndSavedOnce) {
  SignedIn s;
  s.zub.set_addresses({"https://box.invalid", "http://192.168.1.5:3790", "https://Upper.invalid",
                       "https://box.invalid/", "https://printer", "https://box.invalid:443",
                       " https://box2.invalid"});
  const auto learned = pairing::pairing_text(paired(
      s.zub.key(), {s.zub.address(), "https://printer", "https://box.invalid"}, s.zub.address()));
  ASSERT_TRUE(eventually([&] { return s.harness.file_text() == learned; }));
  // Nothing new to learn: the file is not written again.
  std::filesystem::remove(s.harness.saved_path());
  const auto before = count_of(s.zub, "/trpc/identity");
  ASSERT_TRUE(eventually([&] { return count_of(s.zub, "/trpc/identity") >= before + 2; }));
  EXPECT_EQ(s.harness.file_text(), std::nullopt);
}

TEST(Watch, AnIdentityAnswerWithANumberIsDroppedAndTheStatusStillRead) {
  SignedIn s;
  // An address list holding a number is dropped as a whole, and the view keeps only the Zub's own
  // address.
  s.zub.misbehave("/trpc/identity",
                  {.body = R"({"result":{"data":{"addresses":["https://a.invalid",5]}}})"});
  s.zub.set_inbox(7);
  ASSERT_TRUE(
      eventually([&] { return s.harness.last_tooltip() == "Zub: 7 waiting in your inbox"; }));
  EXPECT_EQ(s.harness.view()["zub"]["addresses"].size(), 1u);
}

TEST(Watch, AWakeUpEndsTheWaitWithoutAnEarlyProof) {
  // No cookie and hour-long pauses, so any further proof can only come from a wake-up.
  auto zub = start_zub();
  Harness harness({.zub = paired(zub.key(), {zub.address()})});
  harness.start_loop({.look_pause = 1h, .watch_interval = 1h, .retry_pause = 1h});
  ASSERT_TRUE(eventually([&] { return is_connected_to(harness, zub.address()); }));
  const auto proofs = count_of(zub, "/identity/proof");
  // add_address keeps the phase: the loop returns to its top and waits its full interval again.
  EXPECT_EQ(harness.call("add_address", {{"address", "https://box.invalid"}}), "null");
  // 200ms is time enough for a proof, had add_address woken the loop.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(count_of(zub, "/identity/proof"), proofs);
  // look_again changes the phase: the loop looks at once.
  EXPECT_EQ(harness.call("look_again"), "null");
  EXPECT_TRUE(eventually([&] { return count_of(zub, "/identity/proof") > proofs; }));
}

// Makes the Zub fail every proof from now on; how many proofs it had answered before. Tried
// again when a proof came in meanwhile, so that every proof counted after is a failed one.
std::size_t fail_proofs_from_now(dev_zub::DevZub& zub) {
  // A proof that lands between the count and misbehave would be counted as answered, so the count
  // is taken again until nothing came in meanwhile.
  for (;;) {
    const auto before = count_of(zub, "/identity/proof");
    zub.misbehave("/identity/proof", {.status = 500});
    if (count_of(zub, "/identity/proof") == before) return before;
    // Undone before the next try, so misbehave is set again right after a fresh count.
    zub.behave();
  }
}

TEST(Watch, AWakeUpDoesNotShortenThePauseBeforeTheSecondProof) {
  // No cookie; the interval is short but the pause before a second proof is an hour.
  SignedIn s(false, {.look_pause = 1h, .watch_interval = 60ms, .retry_pause = 1h});
  const auto proofs = fail_proofs_from_now(s.zub);
  ASSERT_TRUE(eventually([&] { return count_of(s.zub, "/identity/proof") > proofs; }));
  // The wake-up comes during the hour-long pause after the first failed proof.
  EXPECT_EQ(s.harness.call("look_again"), "null");
  std::this_thread::sleep_for(200ms);
  // Exactly one proof after the count: the wake-up did not cut the pause short.
  EXPECT_EQ(count_of(s.zub, "/identity/proof"), proofs + 1);
}

TEST(Watch, TwoFailedProofsLeaveAPhaseThatACommandSetMeanwhile) {
  SignedIn s(false, {.look_pause = 1h, .watch_interval = 60ms, .retry_pause = 1s});
  const auto proofs = fail_proofs_from_now(s.zub);
  ASSERT_TRUE(eventually([&] { return count_of(s.zub, "/identity/proof") > proofs; }));
  // During the pause the user forgets the Zub, which proves the address once more.
  ASSERT_EQ(s.harness.call("forget_zub"), "null");
  // The count reaches proofs+3 with the first failed proof, the proof from forget_zub, and the
  // cycle's second proof after its 1s pause.
  ASSERT_TRUE(eventually([&] { return count_of(s.zub, "/identity/proof") >= proofs + 3; }));
  std::this_thread::sleep_for(100ms);  // the cycle's write after its second proof
  // The phase forget_zub set stays; the cycle's two failures do not write unreachable over it.
  EXPECT_EQ(s.harness.view()["phase"], json({{"kind", "setup"}}));
}

TEST(Watch, AddressesLearnedFromAZubNoLongerPairedAreDropped) {
  auto old_zub = start_zub();
  auto new_zub = start_zub();
  // A late identity answer, given whether or not the user is still signed in.
  old_zub.misbehave("/trpc/identity",
                    {.delay = 800ms,
                     .status = 200,
                     .body = R"({"result":{"data":{"addresses":["https://box.invalid"]}}})"});
  Harness harness({.zub = paired(old_zub.key(), {old_zub.address()})});
  harness.platform.user_sets_cookie(
      "main",
      {.name = "__Host-zub", .value = old_zub.sign_in(), .domain = "127.0.0.1", .path = "/"});
  harness.start_loop();
  // The identity request is on its way and is answered only after 800ms.
  ASSERT_TRUE(eventually([&] { return count_of(old_zub, "/trpc/identity") > 0; }));
  // While the answer is on its way, the user pairs with another Zub.
  ASSERT_EQ(harness.call("forget_zub"), "null");
  ASSERT_TRUE(harness.call("find_zub", {{"address", new_zub.address()}}));
  ASSERT_EQ(harness.call("trust_zub"), "null");
  // The status is asked after the identity answer has been dealt with.
  ASSERT_TRUE(eventually([&] { return count_of(old_zub, "/trpc/status") > 0; }));
  ASSERT_TRUE(eventually([&] { return is_connected_to(harness, new_zub.address()); }));
  EXPECT_EQ(harness.file_text(),
            pairing::pairing_text(paired(new_zub.key(), {new_zub.address()}, new_zub.address())));
}

}  // namespace
}  // namespace zub::testing
