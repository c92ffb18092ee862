/*
 * Tests HttpClient against DevZub, EndlessServer, Recorder and a raw socket server. They check
 * that it sends requests unaltered, does not follow redirects, and says whether a failure struck
 * before the head or in the body. They also check that it bounds the body it reads, refuses
 * headers that would break the request, shares connections among copies, serves many threads, and
 * uses the environment's proxy only when built to. quick builds each client with a short time-out
 * so that the misbehaving cases end fast.
 */
#include "server/http_client.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include "endless_server.hpp"
#include "recorder.hpp"
#include "support.hpp"

namespace zub::server {
namespace {

using dev_zub::DevZub;
using test_support::Scheme;
using namespace std::chrono_literals;

// Calls test_authority before building the client, and aborts if the build fails since no test can
// go on without a client. The 700 ms default lies below the 1500 ms delays the time-out cases use.
HttpClient quick(bool proxy = true, std::chrono::milliseconds timeout = 700ms) {
  test_support::test_authority();
  auto client = HttpClient::build({.timeout = timeout, .proxy = proxy});
  if (!client) std::abort();
  return *client;
}

TEST(HttpClient, SendsTheRequestWithNothingOfItsOwnAdded) {
  const DevZub zub = test_support::start_dev_zub(Scheme::Https);
  const auto answer = quick().send({.method = Method::Post,
                                    .url = zub.address() + "/auth/sign-out",
                                    .headers = {{"Origin", "o"}, {"Content-Type", "c"}},
                                    .body = "{}"});
  ASSERT_TRUE(answer.has_value()) << answer.error().message;
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "{}");

  // seen lists the requests the server received, so the test can compare what was sent with what
  // arrived.
  const auto seen = zub.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].body, "{}");
  // Only names are compared, so the check holds whatever values the client gives Host or
  // Content-Length.
  std::set<std::string> names;
  for (const auto& [name, value] : seen[0].headers) names.insert(name);
  // Besides the request's own: what HTTP itself needs, and libcurl's "Accept: */*".
  EXPECT_EQ(names,
            (std::set<std::string>{"Accept", "Content-Length", "Content-Type", "Host", "Origin"}));
}

TEST(HttpClient, ReturnsARedirectWithoutFollowingIt) {
  DevZub zub = test_support::start_dev_zub(Scheme::Http);
  const DevZub target = test_support::start_dev_zub(Scheme::Http);
  const std::string location = target.address() + "/trpc/status";
  // This server answers the path with a 302 pointing at the second server.
  zub.misbehave("/trpc/status", {.status = 302, .location = location});

  const auto answer = quick().send({.url = zub.address() + "/trpc/status"});
  ASSERT_TRUE(answer.has_value()) << answer.error().message;
  EXPECT_EQ(answer->status, 302);
  EXPECT_TRUE(std::ranges::count(answer->headers, Header{"Location", location}) == 1);
  // The target receiving nothing proves the redirect was not followed.
  EXPECT_TRUE(target.seen().empty());
}

TEST(HttpClient, TellsWhereAFailureStruck) {
  struct Case {
    std::string name;
    dev_zub::Misbehaviour misbehaviour;
    HttpFailure::When when;
  };
  // The 1500 ms delays exceed quick's 700 ms time-out: a late head must fail before the head,
  // while a body stalling after its head must fail in the body.
  const Case cases[] = {
      {"no answer", {.never_answer = true}, HttpFailure::When::BeforeHead},
      {"an answer after the time-out", {.delay = 1500ms}, HttpFailure::When::BeforeHead},
      {"a body cut off", {.cut_body = true}, HttpFailure::When::InBody},
      {"a body stalling past the time-out", {.body_stall = 1500ms}, HttpFailure::When::InBody},
  };
  for (const Scheme scheme : {Scheme::Http, Scheme::Https}) {
    const HttpClient client = quick();
    for (const auto& c : cases) {
      // A fresh server for each case keeps one case's misbehaviour from reaching the next, while
      // one client serves all cases of a scheme.
      DevZub zub = test_support::start_dev_zub(scheme);
      zub.misbehave("/", c.misbehaviour);
      const auto answer = client.send({.url = zub.address() + "/"});
      ASSERT_FALSE(answer.has_value()) << c.name;
      EXPECT_EQ(answer.error().when, c.when) << c.name << ": " << answer.error().message;
      EXPECT_FALSE(answer.error().message.empty()) << c.name;
    }
  }
}

TEST(HttpClient, ReadsABodyUpToItsBoundAndNoFurther) {
  constexpr std::size_t kBound = 4096;
  struct Case {
    std::size_t length;
    bool read;
  };
  for (const Scheme scheme : {Scheme::Http, Scheme::Https}) {
    DevZub zub = test_support::start_dev_zub(scheme);
    // Lengths around the 4096-byte bound: up to 4096 is read in full, 4097 is refused, and 1 MiB
    // checks a body far beyond the bound.
    for (const auto& [length, read] : {Case{0, true}, Case{kBound - 1, true}, Case{kBound, true},
                                       Case{kBound + 1, false}, Case{1 << 20, false}}) {
      // A 404 shows that error answers' bodies are bounded too, and that the refusal still reports
      // the status it saw.
      zub.misbehave("/", {.status = 404, .body = std::string(length, 'x')});
      const auto answer = quick().send({.url = zub.address() + "/", .max_body = kBound});
      if (read) {
        ASSERT_TRUE(answer.has_value()) << length << ": " << answer.error().message;
        EXPECT_EQ(answer->body.size(), length);
      } else {
        ASSERT_FALSE(answer.has_value()) << length;
        EXPECT_EQ(answer.error().when, HttpFailure::When::InBody) << length;
        EXPECT_EQ(answer.error().status, 404) << length;
        // The message names the bound the request gave.
        EXPECT_EQ(answer.error().message, "the answer's body is longer than 4096 bytes");
      }
    }
  }
}

TEST(HttpClient, StopsReadingAnEndlessBodyAtItsBound) {
  const test_support::EndlessServer server;
  // A time-out far beyond the test's own: only the bound can end this exchange.
  const auto answer = quick(false, 10min).send({.url = server.address() + "/", .max_body = 4096});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().when, HttpFailure::When::InBody);
  EXPECT_EQ(answer.error().message, "the answer's body is longer than 4096 bytes");
  // The flag staying false means the client stopped reading long before the server's 64 MiB mark.
  EXPECT_FALSE(server.read_enough());
}

TEST(HttpClient, FailsBeforeTheHeadWhereNothingListens) {
  // closed_port supplies the port, and a failed connection must count as before the head.
  const auto answer =
      quick().send({.url = "http://127.0.0.1:" + std::to_string(test_support::closed_port())});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().when, HttpFailure::When::BeforeHead);
}

TEST(HttpClient, RefusesAHeaderThatWouldBreakTheLine) {
  const DevZub zub = test_support::start_dev_zub(Scheme::Http);
  // A carriage return or line feed in a value or name, an empty name, and a colon in a name must
  // each be refused; the empty record checked afterwards shows nothing reached the server.
  for (const Header& header :
       {Header{"Cookie", "__Host-zub=a\r\nX-Injected: 1"}, Header{"Cookie", "a\nb"},
        Header{"X\r\nY", "1"}, Header{"", "1"}, Header{"A:B", "1"}}) {
    const auto answer = quick().send({.url = zub.address() + "/", .headers = {header}});
    ASSERT_FALSE(answer.has_value()) << header.name;
    EXPECT_EQ(answer.error().when, HttpFailure::When::BeforeHead);
  }
  EXPECT_TRUE(zub.seen().empty());
}

// Takes one connection and keeps the request's head exactly as it came; cpp-httplib would drop
// a header with an empty value.
class RawServer {
 public:
  // Binds loopback port zero so the system picks a free port, then one thread accepts a single
  // connection, reads the head, answers 204 and closes.
  RawServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    listen(listener_, 1);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      const int connection = accept(listener_, nullptr, nullptr);
      char buffer[4096];
      // The head may arrive over several reads, so bytes are gathered until the blank line that
      // ends it, or until the peer closes or fails.
      while (!head_.ends_with("\r\n\r\n")) {
        const auto got = recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head_.append(buffer, static_cast<std::size_t>(got));
      }
      // Connection: close keeps the client from reusing this socket, since the thread serves one
      // request only.
      const std::string_view answer = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
      send(connection, answer.data(), answer.size(), 0);
      close(connection);
    });
  }
  ~RawServer() { close(listener_); }

  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The request's head, once the answer has been sent.
  std::string head() {
    // Joining first means the thread has finished writing head_ before it is read.
    thread_.join();
    return head_;
  }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::string head_;
  std::thread thread_;
};

TEST(HttpClient, SendsAHeaderWithAnEmptyValue) {
  RawServer server;
  const auto answer = quick().send({.url = server.address() + "/", .headers = {{"Cookie", ""}}});
  ASSERT_TRUE(answer.has_value()) << answer.error().message;
  EXPECT_EQ(answer->status, 204);
  // The header must arrive as its name and colon followed directly by the line end.
  EXPECT_NE(server.head().find("\r\nCookie:\r\n"), std::string::npos);
}

TEST(HttpClient, CopiesShareTheirConnections) {
  const test_support::Recorder recorder(true);
  {
    const HttpClient client = quick(false);
    // A copy shares the original's connections, so three sends through either should open a single
    // connection to the recorder.
    const HttpClient copy = client;
    ASSERT_TRUE(client.send({.url = recorder.address() + "/a"}));
    ASSERT_TRUE(copy.send({.url = recorder.address() + "/b"}));
    ASSERT_TRUE(client.send({.url = recorder.address() + "/c"}));
  }  // closes the connection, so the recorder stops at once
  EXPECT_EQ(recorder.seen().size(), 3u);
  // One connection for three requests shows that the copy reused the original's connection.
  EXPECT_EQ(recorder.connections(), 1u);
}

TEST(HttpClient, ServesManyThreadsAtOnce) {
  DevZub zub = test_support::start_dev_zub(Scheme::Https, {.inbox = 12});
  // sign_in returns the session value, which becomes the cookie every thread sends.
  const std::string cookie = "__Host-zub=" + zub.sign_in();
  const HttpClient client = quick();
  std::atomic<int> answered = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // Each thread captures its own copy of the client; the copies share connections, so this also
    // exercises that sharing under contention.
    threads.emplace_back([&, copy = client] {
      for (int i = 0; i < 10; ++i) {
        const auto answer =
            copy.send({.url = zub.address() + "/trpc/status", .headers = {{"Cookie", cookie}}});
        if (answer && answer->body == R"({"result":{"data":{"inbox":12}}})") ++answered;
        // A failed request is reported with its message, while a wrong body only leaves the count
        // short.
        if (!answer) ADD_FAILURE() << answer.error().message;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Eight threads of ten requests each give 80.
  EXPECT_EQ(answered, 80);
}

TEST(HttpClient, TakesTheEnvironmentsProxyUnlessToldNot) {
  const DevZub zub = test_support::start_dev_zub(Scheme::Http);
  const test_support::Recorder proxy(false);
  // Both proxy variables point at the recorder for this test.
  const test_support::ScopedEnvironment http_proxy("http_proxy", proxy.address());
  const test_support::ScopedEnvironment https_proxy("https_proxy", proxy.address());
  const std::string url = zub.address() + "/";

  // A client built without proxy goes straight to the server, whatever the environment says.
  ASSERT_TRUE(quick(false).send({.url = url}));
  EXPECT_TRUE(proxy.seen().empty());
  EXPECT_EQ(zub.seen().size(), 1u);

  const auto proxied = quick(true).send({.url = url});
  ASSERT_TRUE(proxied.has_value()) << proxied.error().message;
  // The recorder answers "noted", so this answer came from the proxy and the server's count stays
  // at one.
  EXPECT_EQ(proxied->body, "noted");
  EXPECT_EQ(proxy.seen(), std::vector<std::string>{"GET " + url});
  EXPECT_EQ(zub.seen().size(), 1u);

  // For https the proxy is asked for a tunnel.
  const auto tunnelled = quick(true).send({.url = "https://127.0.0.1:1/"});
  ASSERT_FALSE(tunnelled.has_value());
  EXPECT_EQ(tunnelled.error().when, HttpFailure::When::BeforeHead);
  // The proxy sees a CONNECT naming host and port, not the full URL.
  EXPECT_EQ(proxy.seen().back(), "CONNECT 127.0.0.1:1");
}

}  // namespace
}  // namespace zub::server
