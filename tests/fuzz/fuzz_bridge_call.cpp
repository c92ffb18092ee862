#include <nlohmann/json.hpp>

#include "fuzz_input.hpp"
#include "manifest/authority.hpp"
#include "platform/gtk/bridge.hpp"

// The whole native side of the bridge for one message from a page of the main window: whatever
// arrives, it answers once, with JSON.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zub::platform::gtk;
  static const auto authority = zub::manifest::build_authority().value();
  static const CommandHandler handler = [](zub::platform::CommandCall& call) {
    call.resolve("null");
    return true;
  };
  int answers = 0;
  handle_message(BridgeWindow{"main", "zub-app://localhost/", authority, handler},
                 zub::fuzz::text_of(data, size), [&](std::string answer) {
                   ++answers;
                   zub::fuzz::check(nlohmann::json::accept(answer), "the answer is JSON");
                 });
  zub::fuzz::check(answers == 1, "every message is answered once");
  return 0;
}
