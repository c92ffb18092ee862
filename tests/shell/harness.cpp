/*
 * Assembles the app's core on the testing platform, in this order: the two-client pair, an
 * optional pairing file, the Shell, the main window, its navigation policy, the tray icon and the
 * command handler. The search loop runs only after start_loop spawns it on the harness's runtime.
 * Helpers for dev Zubs, dead addresses and polling follow the harness.
 */
#include "harness.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "commands/commands.hpp"
#include "commands/dispatch.hpp"
#include "server/zub_client.hpp"
#include "shell/navigation.hpp"
#include "shell/tray.hpp"
#include "support/loopback_server.hpp"

namespace zub::testing {
namespace {

// Throws rather than asserting, since it runs inside the constructor's expressions; the exception
// fails the test that built the harness.
zub::server::HttpClient client_or_throw(zub::server::HttpClient::Settings settings) {
  auto client = zub::server::HttpClient::build(settings);
  if (!client) throw std::runtime_error(client.error());
  return std::move(*client);
}

}  // namespace

shell::LoopTimes fast_times() {
  return {.look_pause = 100ms, .watch_interval = 60ms, .retry_pause = 60ms};
}

Harness::Harness(HarnessOptions options) {
  auto home = url::Url::parse(options.home);
  if (!home) throw std::runtime_error("home: " + home.error());
  zub::server::ZubClient client{
      .https = client_or_throw({.timeout = options.timeout, .proxy = true}),
      .http = client_or_throw({.timeout = options.timeout, .proxy = false}),
  };
  saved_path_ = folder_.path() / "zub.json";
  if (options.zub) {
    // Without options.zub no file is written, so file_text gives nothing until the app saves one.
    if (auto saved = pairing::save_zub(saved_path(), options.zub); !saved) {
      throw std::runtime_error(saved.error());
    }
  }
  // A folder in the temporary file's place makes writing that file fail.
  if (options.unwritable) std::filesystem::create_directory(folder_.path() / "zub.json.new");
  // The shell gets a third HTTPS client of its own, apart from the pair moved in.
  shell = std::make_shared<shell::Shell>(
      platform, tasks, options.hub_url, options.hub_domain,
      client_or_throw({.timeout = options.timeout, .proxy = true}), saved_path(), *home,
      std::move(client), shell::ShellState::at_start(options.zub));
  platform.manage(shell);
  platform.open_window(std::string(shell::kMain),
                       options.main_url.empty() ? options.home : options.main_url);
  // Holds the shell weakly so the platform does not keep it alive; once it is gone, every
  // navigation is refused.
  platform.set_navigation_handler(shell::kMain, [weak = std::weak_ptr(shell)](const url::Url& url) {
    const auto held = weak.lock();
    return held && shell::handle_navigation(held, url);
  });
  platform.add_tray_icon(std::string(shell::kTrayIcon));
  platform.set_command_handler([this](platform::CommandCall& call) {
    return commands::dispatch_command(platform, tasks, call);
  });
}

Harness::~Harness() {
  // Runs before any member is destroyed, so the loop task and any other task still holding the
  // shell end first.
  tasks.stop();
}

void Harness::start_loop(shell::LoopTimes times) {
  // The task holds its own shared_ptr, so the shell lives as long as the loop runs.
  tasks.spawn([held = shell, times] { shell::shell_loop(held, times); });
}

platform::testing::Answer Harness::call(std::string name, nlohmann::json arguments) {
  auto answer = platform.invoke(std::move(name), std::move(arguments));
  // Bounded wait: a command that never answers fails the test with an error value instead of
  // hanging it.
  if (answer.wait_for(20s) != std::future_status::ready) {
    ADD_FAILURE() << "the command never answered";
    return std::unexpected(nlohmann::json("no answer"));
  }
  return answer.get();
}

nlohmann::json Harness::view() {
  const auto answer = call("view");
  if (!answer) {
    ADD_FAILURE() << "view failed: " << answer.error().dump();
    return nullptr;
  }
  // A successful answer is JSON text, so it is parsed into a value here.
  return nlohmann::json::parse(*answer);
}

bool Harness::woken() {
  // The deadline is now, so this never blocks: it reports whether a wake-up was already stored.
  return shell->wake.wait(runtime::Clock::now(), tasks.stop_token());
}

std::optional<std::string> Harness::file_text() const {
  std::ifstream file(saved_path(), std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::optional<std::string> Harness::last_tooltip() const {
  const auto tooltips = platform.tooltips(shell::kTrayIcon);
  if (tooltips.empty()) return std::nullopt;
  return tooltips.back();
}

pairing::SavedZub paired(std::string key, std::vector<std::string> addresses,
                         std::optional<std::string> last) {
  return {.key = std::move(key), .addresses = std::move(addresses), .last = std::move(last)};
}

dev_zub::DevZub start_zub(dev_zub::Options options) {
  auto zub = dev_zub::DevZub::start(std::move(options));
  if (!zub) throw std::runtime_error("dev zub: " + zub.error());
  return std::move(*zub);
}

std::string silent_address() {
  return "http://127.0.0.1:" + std::to_string(test_support::closed_port());
}

// Checks every 2 ms and once more after the limit, so a condition that becomes true right at the
// deadline still counts.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return condition();
}

}  // namespace zub::testing

#if defined(__SANITIZE_THREAD__)
// The test servers run on Debian's cpp-httplib, which is built without ThreadSanitizer: the
// locks inside it are invisible to it, so its own threads look racy to it.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libcpp-httplib.so\n";
}
#endif
