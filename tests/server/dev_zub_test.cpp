/*
 * Checks the development server DevZub from outside, in three ways. Its key persists in a file
 * only its owner can read, and start is refused when that file holds something else. A bodiless
 * POST to its sign-in action yields a __Host- cookie, which the status procedure then requires. A
 * fixed port can be taken again after an earlier server's connections closed there, but not while
 * another server listens on it. Each test starts its own servers through the shared test support,
 * so tests share nothing beyond the temporary key file, which the first test removes before and
 * after use.
 */
#include "dev-zub/dev_zub.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "keys/keys.hpp"
#include "server/http_client.hpp"
#include "support.hpp"

namespace zub::dev_zub {
namespace {

using test_support::Scheme;

// Returns the value of the first header whose name matches exactly, case included; a response
// without it gives nullopt, so a test can assert presence before reading the value.
std::optional<std::string> header(const zub::server::Response& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

TEST(DevZub, KeepsItsKeyInAFileOnlyItsOwnerReads) {
  const auto file = std::filesystem::path(::testing::TempDir()) / "dev-zub-key";
  // Removing any leftover from an earlier run makes the first start write a new key rather than
  // read an old one.
  std::filesystem::remove(file);
  std::string key;
  {
    // The inner scope ends this server before the file is inspected, so the mode and contents
    // checked are those it left behind.
    const DevZub first = test_support::start_dev_zub(Scheme::Http, {.key_file = file});
    key = first.key();
    EXPECT_EQ(first.fingerprint(), keys::fingerprint(key));
  }
  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  // Only the permission bits are compared: 0600 means read and write for the owner and nothing for
  // group or others.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // A second start on the same file must read the saved key, so both servers report the same key.
  const DevZub again = test_support::start_dev_zub(Scheme::Http, {.key_file = file});
  EXPECT_EQ(again.key(), key);

  // Text that is not a key must make start fail; the file is removed afterwards so later runs
  // begin without it.
  std::ofstream(file) << "not a key\n";
  EXPECT_FALSE(DevZub::start({.key_file = file}).has_value());
  std::filesystem::remove(file);
}

TEST(DevZub, SignsInThroughItsPageWithAHostCookie) {
  const auto client = test_support::quick_client();
  const DevZub zub = test_support::start_dev_zub(Scheme::Https, {.inbox = 2});
  EXPECT_EQ(zub.address(), "https://127.0.0.1:" + std::to_string(zub.port()));

  const auto page = client.https.send({.url = zub.address() + "/"});
  ASSERT_TRUE(page.has_value());
  EXPECT_NE(page->body.find("action=\"/auth/sign-in\""), std::string::npos);

  // A POST with no body is the whole sign-in; its answer is a 303 redirect carrying the session
  // cookie.
  const auto signed_in = client.https.send(
      {.method = zub::server::Method::Post, .url = zub.address() + "/auth/sign-in"});
  ASSERT_TRUE(signed_in.has_value());
  EXPECT_EQ(signed_in->status, 303);
  const auto cookie = header(*signed_in, "Set-Cookie");
  ASSERT_TRUE(cookie.has_value());
  const std::string prefix = "__Host-zub=";
  const std::string attributes = "; Secure; HttpOnly; SameSite=Strict; Path=/";
  ASSERT_TRUE(cookie->starts_with(prefix) && cookie->ends_with(attributes)) << *cookie;
  // The session value is whatever lies between the cookie's name prefix and its fixed attribute
  // tail.
  const std::string value =
      cookie->substr(prefix.size(), cookie->size() - prefix.size() - attributes.size());

  const auto status = client.https.send(
      {.url = zub.address() + "/trpc/status", .headers = {{"Cookie", "a=b; __Host-zub=" + value}}});
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->body, R"({"result":{"data":{"inbox":2}}})");
  // The same procedure without any cookie must answer 401.
  const auto refused = client.https.send({.url = zub.address() + "/trpc/status"});
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->status, 401);
}

// A fixed port is taken while connections another server closed on it wait out their time, as
// when tests take turns on one port, and never while another server listens there.
TEST(DevZub, TakesAFixedPortOnlyWhenNothingListensThere) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  const int yes = 1;
  ASSERT_EQ(::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes), 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding with port zero lets the system pick a free port, which getsockname then reads back
  // into address.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The server's side closes first, so its end of the connection waits on the port.
  ::close(::accept(listener, nullptr, nullptr));
  char end = 0;
  // A read of zero bytes shows the server's close has reached the client before the client closes
  // in turn.
  EXPECT_EQ(::read(client, &end, 1), 0);
  ::close(client);
  ::close(listener);

  const std::uint16_t port = ntohs(address.sin_port);
  // The port still holds the closed connection's end, yet start must succeed on it.
  const auto zub = DevZub::start({.port = port});
  ASSERT_TRUE(zub.has_value()) << zub.error();
  // The first server now listens on the port, so a second start there must fail.
  EXPECT_FALSE(DevZub::start({.port = port}).has_value());
}
}  // namespace
}  // namespace zub::dev_zub
