/*
 * Tests call_procedure and sign_out against DevZub over both plain and TLS connections, through a
 * suite parameterised on Scheme. Each test gets a fresh server with two addresses and an inbox of
 * 3, plus a session from sign_in. They check what the procedures send, which answer forms they
 * accept, and that any other answer gives no record.
 */
#include "server/procedures.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace zub::server {
namespace {

using dev_zub::DevZub;
using test_support::Scheme;
using namespace std::chrono_literals;

class Procedures : public ::testing::TestWithParam<Scheme> {
 protected:
  const ZubClient client = test_support::quick_client();
  // GetParam chooses the scheme; members initialise in declaration order, so the server exists
  // before sign_in is called on it.
  DevZub zub = test_support::start_dev_zub(
      GetParam(), {.addresses = {"https://box.example", "http://192.168.1.5:3790"}, .inbox = 3});
  const std::string cookie = zub.sign_in();
};

TEST_P(Procedures, ReadTheRecordsWithTheSignInCookie) {
  const auto identity = call_procedure<ZubIdentity>(client, zub.address(), "identity", cookie);
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(identity->addresses,
            (std::vector<std::string>{"https://box.example", "http://192.168.1.5:3790"}));

  const auto status = call_procedure<ZubStatus>(client, zub.address(), "status", cookie);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->inbox, 3u);
  // set_inbox changes the live server, so the next status call must report the new count.
  zub.set_inbox(5);
  EXPECT_EQ(call_procedure<ZubStatus>(client, zub.address(), "status", cookie)->inbox, 5u);

  const auto seen = zub.seen();
  // Three requests: identity and two status calls, with sign_in not among those recorded.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].path, "/trpc/identity");
  EXPECT_EQ(seen[1].path, "/trpc/status");
  for (const auto& request : seen) {
    EXPECT_EQ(request.header("Cookie"), "__Host-zub=" + cookie);
    // Procedure calls are bodiless GETs, so no Content-Type header may be sent.
    EXPECT_EQ(request.header("Content-Type"), std::nullopt);
    EXPECT_TRUE(request.body.empty());
  }
}

TEST_P(Procedures, GiveNothingWithoutAValidCookie) {
  EXPECT_FALSE(call_procedure<ZubStatus>(client, zub.address(), "status", "not-a-session"));
  EXPECT_FALSE(call_procedure<ZubIdentity>(client, zub.address(), "identity", ""));
}

TEST_P(Procedures, GiveNothingForAnAnswerThatIsNotARecord) {
  // Each answer must give no record: error statuses even with a valid body, a redirect, a web
  // page, a negative count, one past the largest 32-bit unsigned value, a fraction, a cut body,
  // and no answer at all.
  const dev_zub::Misbehaviour answers[] = {
      {.status = 401},
      {.status = 500, .body = R"({"result":{"data":{"inbox":3}}})"},
      {.status = 302, .location = "/"},
      {.body = "<!doctype html><p>Sign in</p>"},
      {.body = R"({"result":{"data":{"inbox":-1}}})"},
      {.body = R"({"result":{"data":{"inbox":4294967296}}})"},
      {.body = R"({"result":{"data":{"inbox":3.5}}})"},
      {.cut_body = true},
      {.never_answer = true},
  };
  for (const auto& answer : answers) {
    zub.misbehave("/trpc/status", answer);
    // The message prints the body and status so a failing row can be identified.
    EXPECT_FALSE(call_procedure<ZubStatus>(client, zub.address(), "status", cookie))
        << answer.body.value_or("") << " " << answer.status.value_or(200);
  }
}

TEST_P(Procedures, ReadAnAnswerUpToItsBoundAndNoLonger) {
  for (const std::size_t length : {kMaxReplyBody, kMaxReplyBody + 1}) {
    std::string body = R"({"result":{"data":{"inbox":6}}})";
    // Padding a valid answer with trailing spaces keeps it valid JSON, so only its length decides:
    // kMaxReplyBody is read, one byte more is not.
    body.resize(length, ' ');
    zub.misbehave("/trpc/status", {.body = body});
    const auto status = call_procedure<ZubStatus>(client, zub.address(), "status", cookie);
    EXPECT_EQ(status.has_value(), length <= kMaxReplyBody) << length;
  }
}

TEST_P(Procedures, ReadEveryAcceptedFormOfTheAnswer) {
  // Nested arrays holding the count are accepted as well as the object form.
  zub.misbehave("/trpc/status", {.body = "[[[7]]]"});
  EXPECT_EQ(call_procedure<ZubStatus>(client, zub.address(), "status", cookie)->inbox, 7u);
  zub.misbehave("/trpc/status",
                {.status = 203, .body = R"({"a":1,"result":{"b":[],"data":{"inbox":4,"c":{}}}})"});
  EXPECT_EQ(call_procedure<ZubStatus>(client, zub.address(), "status", cookie)->inbox, 4u);
}

TEST_P(Procedures, SignOutPostsTheTabledRequestAndEndsTheSession) {
  sign_out(client, zub.address(), cookie);
  // The status call failing afterwards shows the server ended the session.
  EXPECT_FALSE(call_procedure<ZubStatus>(client, zub.address(), "status", cookie));

  const auto seen = zub.seen();
  // Two requests: the sign-out and the status call that follows it.
  ASSERT_EQ(seen.size(), 2u);
  const auto& request = seen[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/auth/sign-out");
  EXPECT_EQ(request.header("Cookie"), "__Host-zub=" + cookie);
  EXPECT_EQ(request.header("Origin"), zub.address());
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.body, "{}");
}

TEST_P(Procedures, SignOutReturnsWhateverTheAnswer) {
  // sign_out returns nothing to check, so this shows it returns after an error status and after no
  // answer, and that each request was sent.
  for (const dev_zub::Misbehaviour& answer :
       {dev_zub::Misbehaviour{.status = 401}, dev_zub::Misbehaviour{.status = 500},
        dev_zub::Misbehaviour{.never_answer = true}}) {
    zub.misbehave("/auth/sign-out", answer);
    sign_out(client, zub.address(), cookie);
  }
  // One sign-out per misbehaviour, three in all.
  EXPECT_EQ(zub.seen().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(BothSchemes, Procedures, ::testing::Values(Scheme::Http, Scheme::Https),
                         [](const auto& info) {
                           // Names the instantiated tests after their scheme.
                           return info.param == Scheme::Https ? "Https" : "Http";
                         });

}  // namespace
}  // namespace zub::server
