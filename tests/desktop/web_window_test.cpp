// The real window's bridge, with the app's own page in the app's scheme: what a script of that
// page sends reaches the permission check and the reader whole. Needs a display (run by
// desktop_test.py's web_window scenario, which gives it one and a home of its own).
#include "platform/gtk/web_window.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "manifest/authority.hpp"
#include "manifest/config.hpp"
#include "platform/gtk/asset_scheme.hpp"
#include "platform/gtk/loop.hpp"
#include "platform/gtk/web_config.hpp"
#include "support/child_processes.hpp"
#include "support/temp_folder.hpp"

namespace zub::platform::gtk {
namespace {

using Json = nlohmann::json;

// How long the page may take to send its calls before the test gives up: a hang guard only.
constexpr guint kPatienceSeconds = 60;

// Runs in the app's page as the page's own scripts do. The calls it sends carry a "probe"
// argument; the app's page itself sends none.
std::string page_sending(const std::vector<std::string>& messages) {
  return "document.addEventListener('DOMContentLoaded', () => {\n"
         "  for (const text of " +
         Json(messages).dump() +
         ")\n"
         "    document.dispatchEvent(new CustomEvent('zub:invoke', { detail: text }));\n"
         "});\n";
}

class RealWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    set_loop_thread();
  }

  // The arguments of the probing calls that reached the command handler, in order, once the
  // call with the probe "last" has.
  std::vector<Json> probes_reaching_commands(const std::vector<std::string>& messages) {
    const test_support::TempFolder folder;
    auto probes = probes_with_data_in(folder.path(), messages);
    // WebKit's helpers end before the folder goes: the network process outlives the context.
    EXPECT_TRUE(test_support::end_child_processes()) << "a WebKit process did not end";
    return probes;
  }

  // As probes_reaching_commands, with WebKit's data and cache in the folder.
  std::vector<Json> probes_with_data_in(const std::filesystem::path& folder,
                                        const std::vector<std::string>& messages) {
    const auto renderer = choose_renderer();
    const auto context = small_web_context(folder / "data", folder / "cache");
    const auto config = manifest::make_config();
    const auto assets = manifest::page_assets();
    register_asset_scheme(context.get(), assets, config.security_policy);
    const auto settings = small_web_settings(renderer);
    const auto authority = manifest::build_authority().value();

    std::vector<Json> probes;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    const CommandHandler on_command = [&](CommandCall& call) {
      if (!call.arguments.is_object() || !call.arguments.contains("probe")) return false;
      probes.push_back(call.arguments);
      call.resolve("null");
      if (call.arguments["probe"] == "last") g_main_loop_quit(loop);
      return true;
    };
    const WindowServices services{
        .web_context = context.get(),
        .settings = settings.get(),
        .authority = authority,
        .on_command = on_command,
        .states = nullptr,
        .on_event = {},
        .on_destroyed = [](const std::string&) {},
    };
    {
      const WebWindow window(WindowOptions{.label = "main",
                                           .page = "index.html",
                                           .title = "Zub",
                                           .inner_size = {800, 600},
                                           .min_inner_size = {380, 560},
                                           .init_script = page_sending(messages)},
                             services);
      // Its id is zeroed once it fired, when it is gone already.
      struct Guard {
        GMainLoop* loop;
        guint id;
      } guard{loop, 0};
      guard.id = g_timeout_add_seconds(
          kPatienceSeconds,
          [](gpointer data) {
            auto* fired = static_cast<Guard*>(data);
            fired->id = 0;
            g_main_loop_quit(fired->loop);
            return G_SOURCE_REMOVE;
          },
          &guard);
      g_main_loop_run(loop);
      if (guard.id != 0) g_source_remove(guard.id);
    }
    g_main_loop_unref(loop);
    return probes;
  }
};

// The call after it, whole, still reaches its command.
TEST_F(RealWindow, AMessageWithANulIsRefusedWhole) {
  const std::string cut = R"({"id":1,"cmd":"view","args":{"probe":"cut"}})";
  const std::string after = R"({"id":2,"cmd":"forget_zub","args":{"probe":"after"}})";
  const std::string last = R"({"id":3,"cmd":"view","args":{"probe":"last"}})";
  EXPECT_EQ(probes_reaching_commands({cut + '\0' + after, last}),
            (std::vector<Json>{Json{{"probe", "last"}}}));
}

}  // namespace
}  // namespace zub::platform::gtk
