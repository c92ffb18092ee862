#include <nlohmann/json.hpp>

#include "fuzz_input.hpp"
#include "manifest/authority.hpp"
#include "platform/gtk/bridge.hpp"

// The whole native side of the bridge for one message to the main window: whatever arrives, it
// is answered once, with JSON. The input's first byte says whether the message comes from the
// app's own page or from a server's; the rest is the message.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zub::platform::gtk;
  static const auto authority = zub::manifest::build_authority().value();
  static const CommandHandler handler = [](zub::platform::CommandCall& call) {
    call.resolve("null");
    return true;
  };
  if (size == 0) return 0;
  const std::string_view page = data[0] % 2 == 0 ? "zub-app://localhost/" : "https://box.example/";
  int answers = 0;
  handle_message(BridgeWindow{"main", "zub-app://localhost/", authority, handler}, page,
                 zub::fuzz::text_of(data + 1, size - 1), [&](std::string answer) {
                   ++answers;
                   zub::fuzz::check(nlohmann::json::accept(answer), "the answer is JSON");
                 });
  zub::fuzz::check(answers == 1, "every message is answered once");
  return 0;
}
