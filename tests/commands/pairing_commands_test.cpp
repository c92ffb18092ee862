/*
 * Tests the view, find_zub and trust_zub commands. view serialises the shell state to exact JSON.
 * find_zub parses a typed address and asks the server there to prove it is a Zub, keeping what it
 * finds as a hidden candidate. trust_zub turns the latest candidate into a saved pairing. Real dev
 * Zubs answer the proofs, and the harness checks the file, the view and wake-ups after each call.
 */
#include <gtest/gtest.h>

#include "harness.hpp"

namespace zub::testing {
namespace {

using nlohmann::json;

const std::string kAlreadyPaired = "This app already has a Zub. Forget it first to use another.";

// Compared as text, so member order and spelling matter: phase, then zub with its fingerprint and
// addresses, then the two hub fields. The dev Zub's address has kind this-computer.
TEST(View, AConnectedViewIsWrittenExactly) {
  auto zub = start_zub();
  Harness harness({.zub = paired(zub.key(), {zub.address()})});
  harness.shell->state.lock()->phase = shell::Connected{zub.address()};
  const auto a = json(zub.address()).dump();
  EXPECT_EQ(harness.call("view"),
            R"({"phase":{"kind":"connected","address":)" + a + R"(},"zub":{"fingerprint":)" +
                json(zub.fingerprint()).dump() + R"(,"addresses":[{"address":)" + a +
                R"(,"kind":"this-computer"}]},"from_hub":null,"hub_failure":null})");
}

// The view shows the pairing as stored, even when it is invalid. A key that can't be read gives an
// empty fingerprint, and an address that doesn't parse is still listed, with kind internet.
TEST(View, ShowsThePairingAsSavedEvenWhenItIsNotValid) {
  Harness harness(
      {.zub = paired("not a key", {"https://box.example", "not a url", "http://127.0.0.1"})});
  EXPECT_EQ(harness.view()["zub"],
            (json{{"fingerprint", ""},
                  {"addresses",
                   {{{"address", "https://box.example"}, {"kind", "internet"}},
                    {{"address", "not a url"}, {"kind", "internet"}},
                    {{"address", "http://127.0.0.1"}, {"kind", "this-computer"}}}}}));
}

// While paired, find_zub refuses before parsing, so even an empty text gets kAlreadyPaired.
// add_address does the reverse and parses first.
TEST(FindZub, WhilePairedItRefusesWhateverWasTyped) {
  Harness harness({.zub = paired(start_zub().key(), {})});
  for (const std::string text : {"", "127.0.0.1:1", "garbage"}) {
    EXPECT_EQ(harness.call("find_zub", {{"address", text}}), std::unexpected(json(kAlreadyPaired)));
  }
}

// Whitespace alone counts as empty. Plain http is refused for any host but 127.0.0.1.
TEST(FindZub, AnUnacceptableTextGetsTheParsersMessage) {
  Harness harness;
  EXPECT_EQ(harness.call("find_zub", {{"address", "  "}}),
            std::unexpected(json("Enter Zub's address.")));
  EXPECT_EQ(harness.call("find_zub", {{"address", "http://192.168.1.5:3790"}}),
            std::unexpected(json("Zub's address must start with https://. Plain http works only on "
                                 "this computer, at 127.0.0.1.")));
}

// Messages name the normalised address. The silent server's address typed without its scheme and
// with a path is still named in full, and the broken Zub's localhost text with spaces is named by
// its address. A 404 at /identity/proof counts as something answering without proving.
TEST(FindZub, AFailedProofNamesTheAddressInNormalForm) {
  auto broken = start_zub();
  broken.misbehave("/identity/proof", {.status = 404});
  const auto silent = silent_address();
  Harness harness;
  EXPECT_EQ(harness.call("find_zub", {{"address", silent.substr(7) + "/path"}}),
            std::unexpected(json("Nothing answered at " + silent +
                                 ". Check the address, and that Zub is running.")));
  EXPECT_EQ(
      harness.call("find_zub", {{"address", "  localhost:" + std::to_string(broken.port()) + " "}}),
      std::unexpected(json("Something answered at " + broken.address() +
                           ", but it didn't prove it is a Zub. Check that this is one of the "
                           "addresses Zub is set up to use, and that Zub is up to date.")));
}

// A successful find answers the address and fingerprint. The view still shows setup with no zub,
// because the candidate is kept apart until trust_zub.
TEST(FindZub, AnswersTheFoundButKeepsTheCandidateHiddenAndWritesNothing) {
  auto zub = start_zub();
  Harness harness;
  EXPECT_EQ(harness.call("find_zub", {{"address", " localhost:" + std::to_string(zub.port())}}),
            R"({"address":)" + json(zub.address()).dump() + R"(,"fingerprint":)" +
                json(zub.fingerprint()).dump() + "}");
  EXPECT_EQ(
      harness.view(),
      json::parse(R"({"phase":{"kind":"setup"},"zub":null,"from_hub":null,"hub_failure":null})"));
  EXPECT_EQ(harness.file_text(), std::nullopt);
  EXPECT_FALSE(harness.woken());
}

// Two finds leave only the second Zub as candidate. Trusting saves it with its one address, moves
// to Looking and wakes the loop. The candidate is used up, so a second trust fails.
TEST(TrustZub, PairsWithTheCandidateOfTheLastProofToEnd) {
  auto first = start_zub();
  auto second = start_zub();
  Harness harness;
  ASSERT_TRUE(harness.call("find_zub", {{"address", first.address()}}));
  ASSERT_TRUE(harness.call("find_zub", {{"address", second.address()}}));
  EXPECT_EQ(harness.call("trust_zub"), "null");
  EXPECT_EQ(harness.file_text(), pairing::pairing_text(paired(second.key(), {second.address()})));
  EXPECT_EQ(harness.view()["phase"], json({{"kind", "looking"}}));
  EXPECT_TRUE(harness.woken());
  EXPECT_EQ(harness.call("trust_zub"), std::unexpected(json("Find Zub first.")));
}

TEST(TrustZub, WithoutACandidateNothingChanges) {
  Harness harness;
  EXPECT_EQ(harness.call("trust_zub"), std::unexpected(json("Find Zub first.")));
  EXPECT_EQ(harness.view()["phase"], json({{"kind", "setup"}}));
  EXPECT_FALSE(harness.woken());
}

// After the failed save, the pairing and the Looking phase stay in memory. from_hub is cleared,
// but hub_failure and hub_pending are kept, and nothing wakes.
TEST(TrustZub, AFailedSaveKeepsThePairingInMemoryAndDoesNotWake) {
  auto zub = start_zub();
  Harness harness({.unwritable = true});
  {
    auto state = harness.shell->state.lock();
    state->from_hub = shell::Found{"https://hub-sent.example", "F"};
    state->hub_failure = "kept";
    state->hub_pending = true;
  }
  ASSERT_TRUE(harness.call("find_zub", {{"address", zub.address()}}));
  const auto answer = harness.call("trust_zub");
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().get<std::string>().starts_with("Couldn't save Zub's addresses: "))
      << answer.error();
  const auto view = harness.view();
  EXPECT_EQ(view["phase"], json({{"kind", "looking"}}));
  EXPECT_EQ(view["zub"]["addresses"],
            json({{{"address", zub.address()}, {"kind", "this-computer"}}}));
  EXPECT_EQ(view["from_hub"], nullptr);
  EXPECT_EQ(view["hub_failure"], "kept");
  EXPECT_TRUE(harness.shell->state.lock()->hub_pending);
  EXPECT_FALSE(harness.woken());
}

}  // namespace
}  // namespace zub::testing
