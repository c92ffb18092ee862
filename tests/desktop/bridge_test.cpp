#include "platform/gtk/bridge.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zub::platform::gtk {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kHome = "zub-app://localhost/";

class Bridge : public ::testing::Test {
 protected:
  // The message the bridge script sends for a page's call.
  static std::string message(std::string_view page, const Json& call) {
    return Json{{"page", page}, {"call", call.dump()}}.dump();
  }
  static Json call(std::string_view command, Json arguments = Json::object()) {
    return Json{{"id", 7}, {"cmd", command}, {"args", std::move(arguments)}};
  }

  // The answer the page gets, once the handler has answered (at once here).
  std::optional<Json> send(std::string_view window, const std::string& text) {
    std::optional<Json> answer;
    handle_message(BridgeWindow{window, kHome, authority_, handler_}, text,
                   [&](std::string reply) { answer = Json::parse(reply); });
    return answer;
  }

  const manifest::Authority authority_ = manifest::build_authority().value();
  std::vector<std::string> seen_;
  // Plays the app's dispatcher: view and add_address are commands, nothing else is.
  CommandHandler handler_ = [this](CommandCall& call) {
    if (call.name != "view" && call.name != "add_address") return false;
    seen_.push_back(call.name + " " + call.arguments.dump());
    if (call.name == "view") {
      call.resolve(R"({"phase":{"kind":"setup"}})");
    } else {
      call.reject(Json("Find Zub first."));
    }
    return true;
  };
};

TEST_F(Bridge, TheAppsOwnPagesReachTheCommandsInBothWindows) {
  for (const auto* window : {"main", "addresses"}) {
    for (const auto* page : {"zub-app://localhost/", "zub-app://localhost/index.html?x#y"}) {
      EXPECT_EQ(send(window, message(page, call("view"))),
                Json::parse(R"({"id":7,"ok":{"phase":{"kind":"setup"}}})"))
          << window << " " << page;
    }
  }
  EXPECT_EQ(seen_.size(), 4u);
}

TEST_F(Bridge, ARejectionReachesThePageAsItsValue) {
  EXPECT_EQ(send("main", message(kHome, call("add_address", {{"address", "x"}}))),
            Json::parse(R"({"id":7,"error":"Find Zub first."})"));
  EXPECT_EQ(seen_, std::vector<std::string>{R"(add_address {"address":"x"})"});
}

TEST_F(Bridge, CallsWithoutArgumentsGetAnEmptyObject) {
  send("main", message(kHome, Json{{"id", 7}, {"cmd", "view"}}));
  EXPECT_EQ(seen_, std::vector<std::string>{"view {}"});
}

TEST_F(Bridge, EveryOtherPageIsRefusedBeforeTheHandlerSeesIt) {
  struct Case {
    const char* window;
    const char* page;
    const char* command;
  };
  for (const auto& [window, page, command] : {
           Case{"main", "https://127.0.0.1:3790/", "view"},
           Case{"main", "http://localhost/", "forget_zub"},
           Case{"main", "zub-app://localhost:8080/", "view"},
           Case{"main", "zub-app://elsewhere/", "view"},
           Case{"main", "about:blank", "view"},
           Case{"main", "not a url", "view"},
           Case{"other", "zub-app://localhost/", "view"},
           Case{"Main", "zub-app://localhost/", "view"},
           Case{"main", "zub-app://localhost/", "View"},
           Case{"main", "zub-app://localhost/", "plugin:notification|notify"},
           Case{"main", "zub-app://localhost/", "plugin:window|get_all_windows"},
       }) {
    EXPECT_EQ(
        send(window, message(page, call(command))),
        (Json{{"id", 7}, {"error", "Command " + std::string(command) + " not allowed by ACL"}}))
        << window << " " << page << " " << command;
  }
  EXPECT_TRUE(seen_.empty());
}

TEST_F(Bridge, AnAllowedCallTheHandlerDoesNotTakeIsNotFound) {
  EXPECT_EQ(send("main", message(kHome, call("look_again"))),
            Json::parse(R"({"id":7,"error":"Command look_again not found"})"));
}

TEST_F(Bridge, AMessageThatCannotBeReadIsAnsweredWithNull) {
  for (const std::string& text : {
           std::string("not json"),
           std::string(R"({"page":"zub-app://localhost/"})"),
           Json{{"page", kHome}, {"call", "{"}}.dump(),
           Json{{"page", kHome}, {"call", R"({"cmd":"view"})"}}.dump(),
           Json{{"page", kHome}, {"call", R"({"id":"1","cmd":"view"})"}}.dump(),
           Json{{"page", kHome}, {"call", R"({"id":1,"cmd":5})"}}.dump(),
           Json{{"page", 5}, {"call", R"({"id":1,"cmd":"view"})"}}.dump(),
       }) {
    EXPECT_EQ(send("main", text), Json(nullptr)) << text;
  }
  EXPECT_TRUE(seen_.empty());
}

}  // namespace
}  // namespace zub::platform::gtk
