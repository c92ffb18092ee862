/*
 * Tests prove, which posts a fresh challenge to a server's /identity/proof and judges the answer.
 * It yields Proven with the address and key, or a Why such as NotZub, Silent, AnotherZub or Plain.
 * A table of cases pairs an arrangement of a fresh server, which may borrow a second server's key,
 * with the key the caller expects and the verdict required. Other tests check the request's
 * contents, exact matching of the signed address, time-outs and an endless body, TLS trust and
 * host names, which addresses may be asked over plain HTTP, proxy use, and many threads sharing
 * one client.
 */
#include "server/prove.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "endless_server.hpp"
#include "keys/keys.hpp"
#include "recorder.hpp"
#include "support.hpp"

namespace zub::server {
namespace {

using dev_zub::DevZub;
using dev_zub::Misbehaviour;
using dev_zub::ProofTweaks;
using test_support::Scheme;
using namespace std::chrono_literals;

// Used by the two cases named for the key of small order.
const std::string kNeutralKey = "AQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
// 86 characters, used by the cases named for a zero signature.
const std::string kZeroSignature(86, 'A');

// Inserts key and signature without escaping, so neither may contain a quote or backslash.
std::string body_with(const std::string& key, const std::string& signature) {
  return R"({"key":")" + key + R"(","signature":")" + signature + R"("})";
}

// One server behaviour and the verdict it must give.
struct Case {
  std::string name;
  // Receives the server to be asked and a second server whose key a case may borrow.
  std::function<void(DevZub& zub, DevZub& other)> arrange;
  // The key expected, from the server asked or from the other one; none when not given.
  enum class Expect { Nothing, Own, Others, Unreadable } expected_key = Expect::Nothing;
  std::optional<Why> why;  // none: proved with the server's own key
};

std::vector<Case> cases() {
  // The helpers turn a proof tweak, a misbehaviour, or a body builder into an arrange function;
  // answering builds its body at arrange time, so it can use the keys of servers that have just
  // started.
  const auto proof_of = [](const ProofTweaks& tweaks) {
    return [tweaks](DevZub& zub, DevZub&) { zub.tweak_proof(tweaks); };
  };
  const auto misbehaving = [](const Misbehaviour& misbehaviour) {
    return [misbehaviour](DevZub& zub, DevZub&) { zub.misbehave("/identity/proof", misbehaviour); };
  };
  const auto answering = [](std::function<std::string(DevZub&, DevZub&)> body) {
    return [body](DevZub& zub, DevZub& other) {
      zub.misbehave("/identity/proof", {.body = body(zub, other)});
    };
  };
  const auto nothing = [](DevZub&, DevZub&) {};
  using Form = ProofTweaks::Form;
  using E = Case::Expect;
  // When a key is expected, a well-formed answer under another key gives AnotherZub even with a
  // zero signature, while a signature that does not decode still gives NotZub.
  return {
      {"proper", nothing, E::Nothing, std::nullopt},
      {"proper, its own key expected", nothing, E::Own, std::nullopt},
      {"members reordered, one extra", proof_of({.form = Form::ReorderedWithExtra}), E::Own,
       std::nullopt},
      {"a two-string array", proof_of({.form = Form::Array}), E::Nothing, std::nullopt},
      {"the array the other way round", proof_of({.form = Form::ReversedArray}), E::Nothing,
       Why::NotZub},
      {"201", misbehaving({.status = 201}), E::Nothing, std::nullopt},
      {"404", misbehaving({.status = 404}), E::Nothing, Why::NotZub},
      {"500", misbehaving({.status = 500}), E::Nothing, Why::NotZub},
      {"302 to a valid answer",
       [](DevZub& zub, DevZub& other) {
         // The redirect's target would answer correctly, yet the verdict must be NotZub, and other
         // must see no request.
         zub.misbehave("/identity/proof",
                       {.status = 302, .location = other.address() + "/identity/proof"});
       },
       E::Nothing, Why::NotZub},
      {"no answer at all", misbehaving({.never_answer = true}), E::Nothing, Why::Silent},
      {"an answer after the time-out", misbehaving({.delay = 1500ms}), E::Nothing, Why::Silent},
      {"a body cut off", misbehaving({.cut_body = true}), E::Nothing, Why::NotZub},
      {"a body that stalls past the time-out", misbehaving({.body_stall = 1500ms}), E::Nothing,
       Why::NotZub},
      {"an empty body", misbehaving({.body = ""}), E::Nothing, Why::NotZub},
      {"a web page", misbehaving({.body = "<!doctype html><title>Zub</title>"}), E::Nothing,
       Why::NotZub},
      {"a repeated key", answering([](DevZub& zub, DevZub&) {
         // A JSON object naming key twice must be refused rather than resolved to one of them.
         return R"({"key":")" + zub.key() + R"(","key":")" + zub.key() + R"(","signature":")" +
                kZeroSignature + R"("})";
       }),
       E::Nothing, Why::NotZub},
      {"a key that is not key text",
       answering([](DevZub& zub, DevZub&) { return body_with(zub.key() + "A", kZeroSignature); }),
       E::Nothing, Why::NotZub},
      {"a signature 63 bytes long",
       answering([](DevZub& zub, DevZub&) { return body_with(zub.key(), std::string(84, 'A')); }),
       E::Nothing, Why::NotZub},
      {"a zero signature",
       answering([](DevZub& zub, DevZub&) { return body_with(zub.key(), kZeroSignature); }),
       E::Nothing, Why::NotZub},
      {"another Zub's proof", nothing, E::Others, Why::AnotherZub},
      {"its proof, an unreadable key expected", nothing, E::Unreadable, Why::AnotherZub},
      {"another key's zero signature",
       answering([](DevZub&, DevZub& other) { return body_with(other.key(), kZeroSignature); }),
       E::Own, Why::AnotherZub},
      {"another key, a signature that does not decode", answering([](DevZub&, DevZub& other) {
         // A zero signature with one character more, which the case requires to fail decoding.
         return body_with(other.key(), kZeroSignature + "+");
       }),
       E::Own, Why::NotZub},
      {"S + L", proof_of({.s_plus_l = true}), E::Nothing, Why::NotZub},
      {"the key of small order",
       answering([](DevZub&, DevZub&) { return body_with(kNeutralKey, kZeroSignature); }),
       E::Nothing, Why::NotZub},
      {"the key of small order, another expected",
       answering([](DevZub&, DevZub&) { return body_with(kNeutralKey, kZeroSignature); }), E::Own,
       Why::AnotherZub},
      {"the message with a final line feed", proof_of({.final_line_feed = true}), E::Nothing,
       Why::NotZub},
      {"white space after it up to the bound", proof_of({.padded_to = kMaxProofBody}), E::Own,
       std::nullopt},
      {"white space after it past the bound", proof_of({.padded_to = kMaxProofBody + 1}), E::Own,
       Why::NotZub},
  };
}

class Prove : public ::testing::TestWithParam<Scheme> {};

TEST_P(Prove, GivesTheVerdictOfEachServerBehaviour) {
  const ZubClient client = test_support::quick_client();
  for (const Case& c : cases()) {
    // Fresh servers for each case keep one case's tweak or misbehaviour from leaking into the
    // next.
    DevZub zub = test_support::start_dev_zub(GetParam());
    DevZub other = test_support::start_dev_zub(GetParam());
    const std::string address = zub.address();
    const std::string own_key = zub.key();
    const std::string others_key = other.key();
    c.arrange(zub, other);

    std::optional<std::string_view> expected;
    if (c.expected_key == Case::Expect::Own) expected = own_key;
    if (c.expected_key == Case::Expect::Others) expected = others_key;
    // A string that is not key text; the case using it still requires AnotherZub.
    if (c.expected_key == Case::Expect::Unreadable) expected = "not key text";
    const auto verdict = prove(client, address, expected);

    if (c.why) {
      ASSERT_FALSE(verdict.has_value()) << c.name;
      EXPECT_EQ(verdict.error(), *c.why) << c.name << ": " << why_name(verdict.error());
    } else {
      ASSERT_TRUE(verdict.has_value()) << c.name << ": " << why_name(verdict.error());
      // Success must name the address asked and the asked server's own key.
      EXPECT_EQ(*verdict, (Proven{address, own_key})) << c.name;
    }
    // The second server is never contacted; borrowed keys reach the verdict only through bodies
    // built in arrange.
    EXPECT_TRUE(other.seen().empty()) << c.name;
  }
}

TEST_P(Prove, SendsTheChallengeAndTheAddressOnly) {
  const ZubClient client = test_support::quick_client();
  const DevZub zub = test_support::start_dev_zub(GetParam());
  // Two proofs in a row, so that their challenges can be compared below.
  ASSERT_TRUE(prove(client, zub.address()).has_value());
  ASSERT_TRUE(prove(client, zub.address()).has_value());

  const auto seen = zub.seen();
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& request : seen) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/identity/proof");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Cookie"), std::nullopt);
    EXPECT_EQ(request.header("User-Agent"), std::nullopt);
    // {"challenge":"<43 characters>","address":"…"}
    const std::string prefix = R"({"challenge":")";
    const std::string suffix = R"(","address":")" + zub.address() + R"("})";
    // The challenge must be exactly 43 characters and, per keys::decode_key, decode as a key.
    ASSERT_EQ(request.body.size(), prefix.size() + 43 + suffix.size()) << request.body;
    EXPECT_TRUE(request.body.starts_with(prefix)) << request.body;
    EXPECT_TRUE(request.body.ends_with(suffix)) << request.body;
    EXPECT_TRUE(keys::decode_key(request.body.substr(prefix.size(), 43)).has_value());
  }
  EXPECT_NE(seen[0].body, seen[1].body);  // a fresh challenge each time
}

TEST_P(Prove, RefusesASignatureOverAnotherSpellingOfTheAddress) {
  const ZubClient client = test_support::quick_client();
  DevZub zub = test_support::start_dev_zub(GetParam());
  const std::string address = zub.address();
  std::string shouted = address;
  // An all-capitals spelling of the same address, which differs from it byte for byte.
  std::ranges::transform(shouted, shouted.begin(), ::toupper);
  for (const std::string& signed_address : std::vector<std::string>{address + "/", shouted}) {
    // The server signs this other spelling while prove is asked about the original address.
    zub.tweak_proof({.signed_address = signed_address});
    const auto verdict = prove(client, address);
    ASSERT_FALSE(verdict.has_value()) << signed_address;
    EXPECT_EQ(verdict.error(), Why::NotZub) << signed_address;
  }
}

TEST_P(Prove, IsSilentWhereNothingListens) {
  const ZubClient client = test_support::quick_client();
  const std::string scheme = GetParam() == Scheme::Https ? "https" : "http";
  const auto verdict =
      prove(client, scheme + "://127.0.0.1:" + std::to_string(test_support::closed_port()));
  ASSERT_FALSE(verdict.has_value());
  EXPECT_EQ(verdict.error(), Why::Silent);
}

TEST(ProveAnEndlessBody, IsNoProofAndEndsAtTheBound) {
  const test_support::EndlessServer server;
  // A time-out far beyond the test's own: only the bound can end this proof.
  const ZubClient client = test_support::quick_client(10min);
  const auto verdict = prove(client, server.address());
  ASSERT_FALSE(verdict.has_value());
  EXPECT_EQ(verdict.error(), Why::NotZub);
  // The flag staying false shows the proof stopped reading long before the server's 64 MiB mark.
  EXPECT_FALSE(server.read_enough());
}

INSTANTIATE_TEST_SUITE_P(BothSchemes, Prove, ::testing::Values(Scheme::Http, Scheme::Https),
                         [](const auto& info) {
                           return info.param == Scheme::Https ? "Https" : "Http";
                         });

TEST(ProveOverTls, IsSilentWhenTheCertificateIsNotTrusted) {
  const ZubClient client = test_support::quick_client();
  // A second authority the client was never told to trust.
  const test_support::TestAuthority untrusted;
  // The server presents a certificate from the untrusted authority.
  const DevZub zub = test_support::start_dev_zub(Scheme::Http, {.tls = untrusted.server()});
  const auto verdict = prove(client, zub.address());
  ASSERT_FALSE(verdict.has_value());
  EXPECT_EQ(verdict.error(), Why::Silent);
  // The handshake fails before any request reaches the server.
  EXPECT_TRUE(zub.seen().empty());
}

TEST(ProveOverTls, IsSilentWhenTheCertificateNamesAnotherHost) {
  const ZubClient client = test_support::quick_client();
  // The certificate is for 127.0.0.1 and localhost; 127.0.0.2 is loopback too.
  const DevZub zub = test_support::start_dev_zub(Scheme::Https, {.bind_address = "127.0.0.2"});
  const auto verdict = prove(client, zub.address());
  ASSERT_FALSE(verdict.has_value());
  EXPECT_EQ(verdict.error(), Why::Silent);
  // The name check fails during the handshake, before any request is recorded.
  EXPECT_TRUE(zub.seen().empty());
}

TEST(ProveGate, NeverAsksAPlainAddressOffThisComputer) {
  const ZubClient client = test_support::quick_client();
  const DevZub zub = test_support::start_dev_zub(Scheme::Http);
  const std::string port = std::to_string(zub.port());
  // Each is refused as Plain with no request: a private network address, localhost and [::1] by
  // name though both are this machine, "null", and a non-HTTP scheme.
  for (const std::string& address :
       std::vector<std::string>{"http://192.168.1.5:3790", "http://localhost:" + port,
                                "http://[::1]:" + port, "null", "ftp://127.0.0.1:" + port}) {
    const auto verdict = prove(client, address);
    ASSERT_FALSE(verdict.has_value()) << address;
    EXPECT_EQ(verdict.error(), Why::Plain) << address;
  }
  EXPECT_TRUE(zub.seen().empty());
  // The same server at this computer's own number is asked, through the plain client.
  EXPECT_TRUE(prove(client, "http://127.0.0.1:" + port).has_value());
}

TEST(ProveClients, AsksAPlainAddressDirectlyAndOthersThroughTheProxy) {
  const ZubClient client = test_support::quick_client();
  const test_support::Recorder proxy(false);
  const test_support::ScopedEnvironment http_proxy("http_proxy", proxy.address());
  const test_support::ScopedEnvironment https_proxy("https_proxy", proxy.address());
  const DevZub plain = test_support::start_dev_zub(Scheme::Http);
  const DevZub secure = test_support::start_dev_zub(Scheme::Https);

  // A plain loopback address is asked directly, so the proxy sees nothing.
  EXPECT_TRUE(prove(client, plain.address()).has_value());
  EXPECT_TRUE(proxy.seen().empty());

  // A TLS address goes through the proxy, which only records the CONNECT, so the proof is Silent
  // and the server sees nothing.
  const auto verdict = prove(client, secure.address());
  ASSERT_FALSE(verdict.has_value());
  EXPECT_EQ(verdict.error(), Why::Silent);
  EXPECT_EQ(proxy.seen(),
            std::vector<std::string>{"CONNECT 127.0.0.1:" + std::to_string(secure.port())});
  EXPECT_TRUE(secure.seen().empty());
}

TEST(ProveConcurrency, RunsManyProofsAtOnceThroughOneClient) {
  const ZubClient client = test_support::quick_client();
  const DevZub zub = test_support::start_dev_zub(Scheme::Https);
  std::vector<std::thread> threads;
  std::atomic<int> proved = 0;
  for (int t = 0; t < 8; ++t) {
    // Each thread proves through its own copy of the one client, checking against the server's
    // key.
    threads.emplace_back([&, copy = client] {
      for (int i = 0; i < 5; ++i) {
        if (prove(copy, zub.address(), zub.key()).has_value()) ++proved;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Eight threads of five proofs each give 40.
  EXPECT_EQ(proved, 40);
}

}  // namespace
}  // namespace zub::server
