/*
 * Drives the add_address, remove_address and look_again commands through a Harness and checks four
 * effects of each call: the answer, the in-memory pairing read under the shell state's lock, the
 * pairing file's text and whether the watch loop was woken. Each harness starts paired or unpaired
 * as its options say. Some tests delete the saved file first, so that file_text() returning
 * nullopt proves nothing was written. An unwritable harness shows that a failed save keeps the
 * change in memory but skips the wake-up.
 */
#include <gtest/gtest.h>

#include "harness.hpp"

namespace zub::testing {
namespace {

using nlohmann::json;

// A key handed to paired(). No test in this file starts a Zub to check it against, so it only has
// to round-trip through the pairing text.
const std::string kKey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
// Error texts are compared exactly, so any change to the commands' wording has to be made here
// too.
const std::string kNoZub = "This app has no Zub yet.";
const std::string kLastOne = "Zub needs at least one address. To start over, forget this Zub.";

// Reads the address list while holding the shell state's lock. It dereferences zub without a
// check, so call it only on a paired harness.
std::vector<std::string> saved_addresses(Harness& harness) {
  return harness.shell->state.lock()->zub->addresses;
}

// Parsing the typed text comes before the pairing check. An empty text gets the parser's message
// even though nothing is paired, while a text that parses reaches the check and is refused with
// kNoZub.
TEST(AddAddress, ParsingComesFirstEvenWhenUnpaired) {
  Harness harness;
  EXPECT_EQ(harness.call("add_address", {{"address", ""}}),
            std::unexpected(json("Enter Zub's address.")));
  EXPECT_EQ(harness.call("add_address", {{"address", "box.example"}}),
            std::unexpected(json(kNoZub)));
}

TEST(AddAddress, ANewAddressJoinsInKindOrderIsSavedAndWakes) {
  Harness harness({.zub = paired(kKey, {"https://box.example"})});
  EXPECT_EQ(harness.call("add_address", {{"address", "localhost:3790"}}), "null");
  EXPECT_EQ(saved_addresses(harness),
            (std::vector<std::string>{"http://127.0.0.1:3790", "https://box.example"}));
  EXPECT_EQ(harness.file_text(),
            pairing::pairing_text(paired(kKey, {"http://127.0.0.1:3790", "https://box.example"})));
  EXPECT_TRUE(harness.woken());
  EXPECT_EQ(harness.view()["zub"]["addresses"][0]["address"], "http://127.0.0.1:3790");
}

TEST(AddAddress, AnAddressAlreadySavedWritesNothingAndDoesNotWake) {
  Harness harness({.zub = paired(kKey, {"http://127.0.0.1:3790", "https://box.example"})});
  std::filesystem::remove(harness.saved_path());
  EXPECT_EQ(harness.call("add_address", {{"address", "HTTPS://Box.Example:443/a"}}), "null");
  EXPECT_EQ(harness.file_text(), std::nullopt);
  EXPECT_FALSE(harness.woken());
}

// box.example is already saved, but the stored list was out of kind order. Sorting it counts as a
// change, so the file is rewritten in order and the loop is woken.
TEST(AddAddress, AListOutOfOrderIsSortedSavedAndWakesEvenWithNothingNew) {
  Harness harness({.zub = paired(kKey, {"https://box.example", "http://127.0.0.1:3790"})});
  EXPECT_EQ(harness.call("add_address", {{"address", "box.example"}}), "null");
  EXPECT_EQ(harness.file_text(),
            pairing::pairing_text(paired(kKey, {"http://127.0.0.1:3790", "https://box.example"})));
  EXPECT_TRUE(harness.woken());
}

// With the file unwritable, the command answers an error that begins with the save message. Memory
// still holds the merged list, with the new internet address ahead of the old one.
TEST(AddAddress, AFailedSaveKeepsTheMergedListAndDoesNotWake) {
  Harness harness({.zub = paired(kKey, {"https://box.example"}), .unwritable = true});
  const auto answer = harness.call("add_address", {{"address", "https://box.lan"}});
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().get<std::string>().starts_with("Couldn't save Zub's addresses: "));
  EXPECT_EQ(saved_addresses(harness),
            (std::vector<std::string>{"https://box.lan", "https://box.example"}));
  EXPECT_FALSE(harness.woken());
}

TEST(RemoveAddress, WithoutAPairingItFails) {
  Harness harness;
  EXPECT_EQ(harness.call("remove_address", {{"address", "https://box.example"}}),
            std::unexpected(json(kNoZub)));
}

// Removing one of two addresses succeeds and wakes the loop. The remaining address is then refused
// with kLastOne. The file deleted in between staying absent shows the refusal wrote nothing.
// woken() consumes a wake-up, so false here means the refusal sent none of its own.
TEST(RemoveAddress, TheLastAddressStays) {
  Harness harness({.zub = paired(kKey, {"https://a.example", "https://b.example"})});
  EXPECT_EQ(harness.call("remove_address", {{"address", "https://a.example"}}), "null");
  EXPECT_TRUE(harness.woken());
  std::filesystem::remove(harness.saved_path());
  EXPECT_EQ(harness.call("remove_address", {{"address", "https://b.example"}}),
            std::unexpected(json(kLastOne)));
  EXPECT_EQ(saved_addresses(harness), std::vector<std::string>{"https://b.example"});
  EXPECT_EQ(harness.file_text(), std::nullopt);
  EXPECT_FALSE(harness.woken());
}

// Removing the address the phase is connected to drops the phase back to looking. It also deletes
// the main window's cookie for that host. The file keeps only the other address.
TEST(RemoveAddress, TheConnectedAddressLeavesTheConnectionAndItsCookie) {
  Harness harness(
      {.zub = paired(kKey, {"https://a.example", "https://b.example"}, "https://a.example")});
  harness.shell->state.lock()->phase = shell::Connected{"https://a.example"};
  const platform::Cookie cookie{
      .name = "__Host-zub", .value = "s", .domain = "a.example", .path = "/"};
  harness.platform.user_sets_cookie("main", cookie);
  EXPECT_EQ(harness.call("remove_address", {{"address", "https://a.example"}}), "null");
  EXPECT_EQ(harness.view()["phase"], json({{"kind", "looking"}}));
  EXPECT_EQ(harness.file_text(), pairing::pairing_text(paired(kKey, {"https://b.example"})));
  EXPECT_EQ(harness.platform.cookies_deleted(),
            (std::vector<platform::testing::CookieChange>{{"main", cookie}}));
  EXPECT_TRUE(harness.woken());
}

// A phase other than Connected is left untouched, even when it lists the removed address among
// those it tried.
TEST(RemoveAddress, AnotherPhaseIsLeftAsItIs) {
  const shell::Phase unreachable =
      shell::Unreachable{{{"https://a.example", zub::server::Why::Silent},
                          {"https://b.example", zub::server::Why::Silent}}};
  Harness harness({.zub = paired(kKey, {"https://a.example", "https://b.example"})});
  harness.shell->state.lock()->phase = unreachable;
  EXPECT_EQ(harness.call("remove_address", {{"address", "https://a.example"}}), "null");
  EXPECT_EQ(harness.shell->state.lock()->phase, unreachable);
}

// Removal matches the saved text exactly, so neither a trailing slash nor a changed case removes
// a.example, and the file still lists both addresses. Every call still rewrites the file and wakes
// the loop. The call naming c.example deletes that host's cookie even though c.example was never
// saved.
TEST(RemoveAddress, AnAddressNotSavedIsNoErrorAndStillRewritesDeletesAndWakes) {
  Harness harness({.zub = paired(kKey, {"https://a.example", "https://b.example"})});
  const platform::Cookie cookie{
      .name = "__Host-zub", .value = "s", .domain = "c.example", .path = "/"};
  harness.platform.user_sets_cookie("main", cookie);
  std::filesystem::remove(harness.saved_path());
  for (const std::string address :
       {"https://a.example/", "https://A.example", "https://c.example"}) {
    EXPECT_EQ(harness.call("remove_address", {{"address", address}}), "null");
    EXPECT_TRUE(harness.woken());
  }
  EXPECT_EQ(harness.file_text(),
            pairing::pairing_text(paired(kKey, {"https://a.example", "https://b.example"})));
  EXPECT_EQ(harness.platform.cookies_deleted(),
            (std::vector<platform::testing::CookieChange>{{"main", cookie}}));
}

// On a failed save, the removal and the drop to looking stay in memory. The cookie is kept and no
// wake-up is sent, so cookie deletion, like waking, happens only when the save succeeds.
TEST(RemoveAddress, AFailedSaveKeepsTheChangeAndTheCookieAndDoesNotWake) {
  Harness harness(
      {.zub = paired(kKey, {"https://a.example", "https://b.example"}, "https://a.example"),
       .unwritable = true});
  harness.shell->state.lock()->phase = shell::Connected{"https://a.example"};
  harness.platform.user_sets_cookie(
      "main", {.name = "__Host-zub", .value = "s", .domain = "a.example", .path = "/"});
  const auto answer = harness.call("remove_address", {{"address", "https://a.example"}});
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().get<std::string>().starts_with("Couldn't save Zub's addresses: "));
  EXPECT_EQ(*harness.shell->state.lock()->zub, paired(kKey, {"https://b.example"}));
  EXPECT_EQ(harness.view()["phase"], json({{"kind", "looking"}}));
  EXPECT_TRUE(harness.platform.cookies_deleted().empty());
  EXPECT_FALSE(harness.woken());
}

// With no pairing, look_again answers null but leaves the setup phase and does not wake the loop.
TEST(LookAgain, UnpairedChangesNothing) {
  Harness harness;
  EXPECT_EQ(harness.call("look_again"), "null");
  EXPECT_EQ(harness.view()["phase"], json({{"kind", "setup"}}));
  EXPECT_FALSE(harness.woken());
}

// Whatever the phase, a paired look_again sets Looking and wakes the loop. woken() consumes the
// signal, so each round checks a fresh wake-up.
TEST(LookAgain, PairedItLooksFromAnyPhase) {
  Harness harness({.zub = paired(kKey, {"https://a.example"})});
  for (const shell::Phase& phase :
       {shell::Phase(shell::Connected{"https://a.example"}), shell::Phase(shell::Unreachable{}),
        shell::Phase(shell::Looking{})}) {
    harness.shell->state.lock()->phase = phase;
    EXPECT_EQ(harness.call("look_again"), "null");
    EXPECT_EQ(harness.view()["phase"], json({{"kind", "looking"}}));
    EXPECT_TRUE(harness.woken());
  }
}

// Five signals with no loop waiting collapse into one pending wake-up. The first woken() sees it,
// and the second finds none.
TEST(LookAgain, SignalsWhileNobodyWaitsLeaveOneWakeUp) {
  Harness harness({.zub = paired(kKey, {"https://a.example"})});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(harness.call("look_again"), "null");
  EXPECT_TRUE(harness.woken());
  EXPECT_FALSE(harness.woken());
}

}  // namespace
}  // namespace zub::testing
