/*
 * Tests how `handle_message` treats a page's call to the command bridge. It takes a window name,
 * the page's URL, the message text and a reply callback. It answers null to callers or texts it
 * refuses, and an ACL error to commands outside the manifest authority's tables. Everything else
 * goes to the `CommandHandler`, whose resolve or reject becomes the page's `ok` or `error`. The
 * fixture's handler records each call in `seen_`, so every test checks both the reply and whether
 * the handler was reached.
 */
#include "platform/gtk/bridge.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zub::platform::gtk {
namespace {

using Json = nlohmann::json;

// Serves both as the home of each `BridgeWindow` and as the page URL of most tests.
constexpr std::string_view kHome = "zub-app://localhost/";

// A call whose arguments are arrays nested this deep.
std::string nested_call(std::size_t depth) {
  // The prefix is 28 bytes, so depth d gives a message of 29 + 2d bytes; for example, depth 3
  // gives 35 bytes with args `[[[]]]`.
  return R"({"id":7,"cmd":"view","args":)" + std::string(depth, '[') + std::string(depth, ']') +
         "}";
}

// The call as the page script writes it, padded with white space to the length.
std::string padded_call(std::size_t length) {
  // This text is 31 bytes; trailing spaces are JSON white space, so the padded text stays one
  // valid call, while a length under 31 would cut it instead.
  std::string text = R"({"id":7,"cmd":"view","args":{}})";
  text.resize(length, ' ');
  return text;
}

class Bridge : public ::testing::Test {
 protected:
  // Every call carries id 7, and `dump()` writes compact JSON, so replies can be compared to fixed
  // texts.
  static std::string call(std::string_view command, Json arguments = Json::object()) {
    return Json{{"id", 7}, {"cmd", command}, {"args", std::move(arguments)}}.dump();
  }

  // The answer the page gets, once the handler has answered (at once here).
  std::optional<Json> send(std::string_view window, std::string_view page,
                           const std::string& text) {
    // Stays empty unless the reply callback runs inside `handle_message`, so a deferred or missing
    // reply fails any comparison with a `Json` value.
    std::optional<Json> answer;
    handle_message(BridgeWindow{window, kHome, authority_, handler_}, page, text,
                   [&](std::string reply) { answer = Json::parse(reply); });
    return answer;
  }

  const manifest::Authority authority_ = manifest::build_authority().value();
  std::vector<std::string> seen_;
  // Plays the app's dispatcher: view and add_address are commands, nothing else is.
  CommandHandler handler_ = [this](CommandCall& call) {
    // Returning false is how the handler declines a command; the page then gets "Command NAME not
    // found", as the `look_again` test shows.
    if (call.name != "view" && call.name != "add_address") return false;
    // Records the name and compact arguments, so tests can see exactly what reached the handler.
    seen_.push_back(call.name + " " + call.arguments.dump());
    if (call.name == "view") {
      call.resolve(R"({"phase":{"kind":"setup"}})");
    } else {
      call.reject(Json("Find Zub first."));
    }
    return true;
  };
};

// Two windows times two pages makes four calls, hence four entries in `seen_`; a query and
// fragment on the app's own origin are still admitted.
TEST_F(Bridge, TheAppsOwnPagesReachTheCommandsInBothWindows) {
  for (const auto* window : {"main", "addresses"}) {
    for (const auto* page : {"zub-app://localhost/", "zub-app://localhost/index.html?x#y"}) {
      EXPECT_EQ(send(window, page, call("view")),
                Json::parse(R"({"id":7,"ok":{"phase":{"kind":"setup"}}})"))
          << window << " " << page;
    }
  }
  EXPECT_EQ(seen_.size(), 4u);
}

TEST_F(Bridge, ARejectionReachesThePageAsItsValue) {
  EXPECT_EQ(send("main", kHome, call("add_address", {{"address", "x"}})),
            Json::parse(R"({"id":7,"error":"Find Zub first."})"));
  EXPECT_EQ(seen_, std::vector<std::string>{R"(add_address {"address":"x"})"});
}

TEST_F(Bridge, CallsWithoutArgumentsGetAnEmptyObject) {
  // A call with no args member reaches the handler with `{}`.
  send("main", kHome, R"({"id":7,"cmd":"view"})");
  EXPECT_EQ(seen_, std::vector<std::string>{"view {}"});
}

// The table check is case-sensitive: `View` is refused even though the handler takes `view`.
TEST_F(Bridge, CommandsOutsideTheTablesAreRefusedBeforeTheHandlerSeesThem) {
  for (const auto* command :
       {"View", "plugin:notification|notify", "plugin:window|get_all_windows"}) {
    EXPECT_EQ(
        send("main", kHome, call(command)),
        (Json{{"id", 7}, {"error", "Command " + std::string(command) + " not allowed by ACL"}}))
        << command;
  }
  EXPECT_TRUE(seen_.empty());
}

TEST_F(Bridge, CallersTheTablesDoNotAdmitAreNotReadAtAll) {
  struct Case {
    const char* window;
    const char* page;
  };
  // Covers other schemes, hosts and ports, a text that is no URL, the empty string, an unknown
  // window and a window name differing only in case.
  for (const auto& [window, page] : {
           Case{"main", "https://127.0.0.1:3790/"},
           Case{"main", "http://localhost/"},
           Case{"main", "zub-app://localhost:8080/"},
           Case{"main", "zub-app://elsewhere/"},
           Case{"main", "about:blank"},
           Case{"main", "not a url"},
           Case{"main", ""},
           Case{"other", "zub-app://localhost/"},
           Case{"Main", "zub-app://localhost/"},
       }) {
    // Both an ordinary call and the 2 MiB nested one get the same null answer, and neither reaches
    // the handler.
    for (const auto& text : {call("view"), nested_call(1 << 20)}) {
      EXPECT_EQ(send(window, page, text), Json(nullptr)) << window << " " << page;
    }
  }
  EXPECT_TRUE(seen_.empty());
}

TEST_F(Bridge, AnOwnPagesCallIsReadWithinItsBoundsOnly) {
  struct Case {
    std::string name;
    std::string text;
    bool read;
  };
  // Both bounds are inclusive. Exactly `kMaxCallBytes` is read; `nested_call(kMaxCallDepth - 1)`
  // plus the outer object reaches `kMaxCallDepth` levels; the last row stays about 11 bytes under
  // the length bound yet is refused for depth.
  const Case cases[] = {
      {"as long as the bound", padded_call(kMaxCallBytes), true},
      {"a byte longer", padded_call(kMaxCallBytes + 1), false},
      {"nested to the bound", nested_call(kMaxCallDepth - 1), true},
      {"a level deeper", nested_call(kMaxCallDepth), false},
      {"2 MiB of nested arrays", nested_call(1 << 20), false},
      {"nested within the length bound", nested_call(kMaxCallBytes / 2 - 20), false},
  };
  for (const auto& c : cases) {
    // Cleared per case so that the size check counts only this case's call.
    seen_.clear();
    const auto answer = send("main", kHome, c.text);
    if (c.read) {
      EXPECT_EQ(answer, Json::parse(R"({"id":7,"ok":{"phase":{"kind":"setup"}}})")) << c.name;
      EXPECT_EQ(seen_.size(), 1u) << c.name;
    } else {
      EXPECT_EQ(answer, Json(nullptr)) << c.name;
      EXPECT_TRUE(seen_.empty()) << c.name;
    }
  }
}

TEST_F(Bridge, AnAllowedCallTheHandlerDoesNotTakeIsNotFound) {
  EXPECT_EQ(send("main", kHome, call("look_again")),
            Json::parse(R"({"id":7,"error":"Command look_again not found"})"));
}

TEST_F(Bridge, AMessageThatCannotBeReadIsAnsweredWithNull) {
  // Each text is refused for a different reason: no JSON, truncated, missing id, non-integer id,
  // non-string cmd, top-level array, trailing text, a NUL followed by junk, or a duplicated cmd
  // key.
  for (const std::string& text : std::vector<std::string>{
           "not json", "", "{", R"({"cmd":"view"})", R"({"id":"1","cmd":"view"})",
           R"({"id":1,"cmd":5})", R"({"id":1.5,"cmd":"view"})", R"([{"id":1,"cmd":"view"}])",
           R"({"id":1,"cmd":"view"} x)", std::string(R"({"id":1,"cmd":"view"})") + '\0' + "junk",
           R"({"id":1,"cmd":"view","cmd":"trust_zub"})"}) {
    EXPECT_EQ(send("main", kHome, text), Json(nullptr)) << text;
  }
  EXPECT_TRUE(seen_.empty());
}

}  // namespace
}  // namespace zub::platform::gtk
