/*
 * Tests look_up against a loopback server that replays one scripted HTTP answer, checking how the
 * status, the Content-Length and the body map to a listing or to a LookupFailure. ScriptedHub
 * binds a port chosen by the kernel and serves a single connection on a background thread. Its
 * destructor tears it down by shutting the listener before joining the thread. Each case builds a
 * fresh hub, looks up one name through a shared HttpClient and compares the outcome with the
 * expected failure, if any.
 */
#include "hub/lookup.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace zub::hub {
namespace {

using namespace std::chrono_literals;

// A hub on loopback that answers one request with exactly the given bytes, then hangs up.
class ScriptedHub {
 public:
  // Port 0 in the zeroed address lets the kernel pick a free port, which getsockname writes back
  // into address. A failure here is recorded but construction carries on.
  explicit ScriptedHub(std::string answer) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "cannot listen on loopback";
    }
    port_ = ntohs(address.sin_port);
    // The answer moves into the thread. The request body is never read: only the head, up to the
    // blank line, is awaited before the whole answer goes out and the connection closes, so the
    // client sees end of stream right after it.
    server_ = std::thread([this, answer = std::move(answer)] {
      const int connection = ::accept(listener_, nullptr, nullptr);
      // Accept fails when the destructor shuts the listener before any client connects, so a hub
      // that is never used still ends its thread.
      if (connection < 0) return;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
        // A hang-up or a read error ends the wait early, and the answer is still sent.
        if (count <= 0) break;
        request.append(buffer, static_cast<std::size_t>(count));
      }
      // MSG_NOSIGNAL keeps a client that has already gone from raising SIGPIPE in the test
      // process.
      if (::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) {
        ADD_FAILURE() << "cannot answer";
      }
      ::close(connection);
    });
  }
  ScriptedHub(const ScriptedHub&) = delete;
  ScriptedHub& operator=(const ScriptedHub&) = delete;
  // Shutdown comes before join so that a thread still blocked in accept wakes up. The listener is
  // closed only once the thread can no longer touch it.
  ~ScriptedHub() {
    ::shutdown(listener_, SHUT_RDWR);
    server_.join();
    ::close(listener_);
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread server_;
};

// A 404 yields NotListed even when its body breaks off or runs past kMaxListingBody. A 200 whose
// body is short, one byte over the bound, or not a listing yields Unreadable. Silence before any
// head yields NoAnswer.
TEST(HubLookup, TheStatusDecidesBeforeTheBody) {
  struct Case {
    std::string name;
    std::string answer;
    std::optional<LookupFailure> failure;  // none: listed
  };
  const std::string listed = R"({"address":"https://box.example","key":"k"})";
  // The stated length need not match the bytes that follow, which is how the broken-off bodies are
  // made: head(200, 100) followed by a shorter listing.
  const auto head = [](int status, std::size_t length) {
    return "HTTP/1.1 " + std::to_string(status) +
           " X\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
  };
  // The listing with white space after it, as long as the length.
  const auto padded = [&](int status, std::size_t length) {
    // For example, padded(200, kMaxListingBody) sends the listing followed by spaces up to exactly
    // the bound.
    std::string body = listed;
    body.resize(length, ' ');
    return head(status, length) + body;
  };
  const Case cases[] = {
      {"a listing", head(200, listed.size()) + listed, std::nullopt},
      {"a 404", head(404, 2) + "no", LookupFailure::NotListed},
      {"a 404 whose body breaks off", head(404, 100) + "no", LookupFailure::NotListed},
      {"a listing whose body breaks off", head(200, 100) + listed, LookupFailure::Unreadable},
      {"a listing that is no listing", head(200, 2) + "[]", LookupFailure::Unreadable},
      {"a hang-up before the head", "", LookupFailure::NoAnswer},
      {"a listing as long as the bound", padded(200, kMaxListingBody), std::nullopt},
      {"a listing a byte longer", padded(200, kMaxListingBody + 1), LookupFailure::Unreadable},
      {"a 404 longer than the bound", padded(404, kMaxListingBody + 1), LookupFailure::NotListed},
  };
  // The 2s timeout bounds each case if the exchange stalls, and the proxy option is off so the
  // request goes straight to 127.0.0.1.
  auto client = zub::server::HttpClient::build({.timeout = 2s, .proxy = false});
  ASSERT_TRUE(client);
  for (const auto& c : cases) {
    // A new hub for each case. Its destructor at the end of the iteration joins the server thread
    // before the next hub binds.
    const ScriptedHub hub(c.answer);
    const auto result = look_up(*client, hub.url(), "zabc");
    if (c.failure) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), *c.failure) << c.name;
    } else {
      EXPECT_TRUE(result) << c.name;
    }
  }
}

}  // namespace
}  // namespace zub::hub
