/*
 * Runs the configure-time check script for the hub URL and domain with each candidate value, and
 * checks that every value it accepts is already in the form the URL parser writes.
 * configure_accepts spawns cmake in script mode and reads its exit status; is_origin_text and
 * ends_return_hosts compare a value with the parser's own output.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "hub/hub_settings.hpp"
#include "url/url.hpp"

// Passed to posix_spawn so the child gets this process's environment.
extern char** environ;

namespace zub::hub {
namespace {

// Owns the spawn file actions so they are destroyed on every return; copying is deleted, as a copy
// would destroy the same actions twice.
struct FileActions {
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t actions;
};

// Whether the configure-time check takes the two values.
bool configure_accepts(const std::string& url, const std::string& domain) {
  std::string program = ZUB_CMAKE_COMMAND;
  std::string url_definition = "-DZUB_HUB_URL=" + url;
  std::string domain_definition = "-DZUB_HUB_DOMAIN=" + domain;
  std::string script_option = "-P";
  std::string script = ZUB_CHECK_SCRIPT;
  // posix_spawn takes mutable char* arguments ending in null, hence the named strings and data().
  std::vector<char*> arguments{
      program.data(),       url_definition.data(), domain_definition.data(),
      script_option.data(), script.data(),         nullptr};
  FileActions quiet;
  // The child's stdout and stderr go to /dev/null, so refused values print nothing into the test
  // output.
  posix_spawn_file_actions_addopen(&quiet.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet.actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  // posix_spawn returns an error number rather than setting errno; any non-zero value is a test
  // failure, not a refusal.
  if (posix_spawn(&child, program.c_str(), &quiet.actions, nullptr, arguments.data(), environ) !=
      0) {
    ADD_FAILURE() << "cmake could not start";
    return false;
  }
  int status = 0;
  // A failed wait counts as a refusal.
  if (waitpid(child, &status, 0) != child) return false;
  // Only a normal exit with status 0 is acceptance; a signal or non-zero status is refusal.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the navigation policy compares the hub's base URL with.
bool is_origin_text(const std::string& text) {
  const auto url = url::Url::parse(text);
  // The origin's text must equal the input byte for byte, so a trailing slash, path, uppercase
  // letter or the default port 443 makes them differ.
  return url && url->scheme() == "https" && url->origin().serialize() == text;
}

// A return host comes out of the parser ending in "." and the domain, byte for byte.
bool ends_return_hosts(const std::string& domain) {
  // The domain is prefixed with a fixed label, and the parser must write the host back unchanged,
  // so an uppercase letter or trailing dot fails.
  const std::string host = "z0a1b2c3d4." + domain;
  const auto url = url::Url::parse("https://" + host + "/");
  return url && url->host() && url->host()->serialize() == host;
}

struct Case {
  std::string value;
  bool accepted;
};

TEST(HubSettings, TheHubUrlMustBeTheTextOfAnHttpsOrigin) {
  // Refused URLs are not run through the parser; only accepted ones must also be origin text.
  for (const auto& [url, accepted] : std::vector<Case>{
           {"https://hub.talvex.com", true},
           {"https://localhost:4443", true},
           {"https://127.0.0.1:8443", true},
           {"https://hub.talvex.com:65535", true},
           {"https://hub:0", true},
           {"https://ab--cd.example", true},
           {"https://hub.0x1g", true},
           {"", false},
           {"https://", false},
           {"http://hub.talvex.com", false},
           {"HTTPS://hub.talvex.com", false},
           {"https://Hub.talvex.com", false},
           {"https://hub.talvex.com/", false},
           {"https://hub.talvex.com/path", false},
           {"https://hub.talvex.com?x", false},
           {"https://hub.talvex.com#x", false},
           {"https://me@hub.talvex.com", false},
           {"https://hub.talvex.com:", false},
           {"https://hub.talvex.com:443", false},
           {"https://hub.talvex.com:08443", false},
           {"https://hub.talvex.com:65536", false},
           {"https://hub.talvex.com:99999999999999999999", false},
           // Hosts the parser reads as IPv4 addresses and writes otherwise, or refuses.
           {"https://1.2.3.04", false},
           {"https://127.1", false},
           {"https://0x7f.0.0.1", false},
           {"https://256.0.0.1", false},
           {"https://hub.123", false},
           {"https://hub.0x", false},
           // Punycode the parser refuses.
           {"https://xn--a.com", false},
           {"https://hub talvex.com", false},
       }) {
    // The domain is held at a value the other test accepts, so only the URL decides.
    EXPECT_EQ(configure_accepts(url, "zubs.talvex.com"), accepted) << url;
    if (accepted) {
      EXPECT_TRUE(is_origin_text(url)) << url;
    }
  }
}

TEST(HubSettings, TheDomainMustBeAsTheParserWritesIt) {
  for (const auto& [domain, accepted] : std::vector<Case>{
           {"zubs.talvex.com", true},
           {"zubs.localhost", true},
           {"localhost", true},
           {"a-b.example", true},
           {"", false},
           {"Zubs.talvex.com", false},
           {".zubs.talvex.com", false},
           {"zubs.talvex.com.", false},
           {"zubs..com", false},
           {"zubs_x.com", false},
           {"127.0.0.1", false},
           {"zubs.123", false},
           {"xn--a.com", false},
       }) {
    // The URL is held at a value the first test accepts, so only the domain decides.
    EXPECT_EQ(configure_accepts("https://hub.talvex.com", domain), accepted) << domain;
    if (accepted) {
      EXPECT_TRUE(ends_return_hosts(domain)) << domain;
    }
  }
}

TEST(HubSettings, ThisBuildsValuesAreInTheParsersForm) {
  // kHubUrl and kHubDomain are the values compiled into this build; they must pass the same parser
  // checks as accepted candidates.
  EXPECT_TRUE(is_origin_text(std::string(kHubUrl))) << kHubUrl;
  EXPECT_TRUE(ends_return_hosts(std::string(kHubDomain))) << kHubDomain;
}

}  // namespace
}  // namespace zub::hub
