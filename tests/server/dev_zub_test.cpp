#include "dev-zub/dev_zub.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "keys/keys.hpp"
#include "server/http_client.hpp"
#include "support.hpp"

namespace zub::dev_zub {
namespace {

using test_support::Scheme;

std::optional<std::string> header(const zub::server::Response& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

TEST(DevZub, KeepsItsKeyInAFileOnlyItsOwnerReads) {
  const auto file = std::filesystem::path(::testing::TempDir()) / "dev-zub-key";
  std::filesystem::remove(file);
  std::string key;
  {
    const DevZub first = test_support::start_dev_zub(Scheme::Http, {.key_file = file});
    key = first.key();
    EXPECT_EQ(first.fingerprint(), keys::fingerprint(key));
  }
  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  const DevZub again = test_support::start_dev_zub(Scheme::Http, {.key_file = file});
  EXPECT_EQ(again.key(), key);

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

  const auto signed_in = client.https.send(
      {.method = zub::server::Method::Post, .url = zub.address() + "/auth/sign-in"});
  ASSERT_TRUE(signed_in.has_value());
  EXPECT_EQ(signed_in->status, 303);
  const auto cookie = header(*signed_in, "Set-Cookie");
  ASSERT_TRUE(cookie.has_value());
  const std::string prefix = "__Host-zub=";
  const std::string attributes = "; Secure; HttpOnly; SameSite=Strict; Path=/";
  ASSERT_TRUE(cookie->starts_with(prefix) && cookie->ends_with(attributes)) << *cookie;
  const std::string value =
      cookie->substr(prefix.size(), cookie->size() - prefix.size() - attributes.size());

  const auto status = client.https.send(
      {.url = zub.address() + "/trpc/status", .headers = {{"Cookie", "a=b; __Host-zub=" + value}}});
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->body, R"({"result":{"data":{"inbox":2}}})");
  const auto refused = client.https.send({.url = zub.address() + "/trpc/status"});
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->status, 401);
}

}  // namespace
}  // namespace zub::dev_zub
