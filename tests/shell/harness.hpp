// The core as the app runs it, on the testing platform: a Shell with a pairing file in a folder
// of its own, the navigation policy on the main window, the command handler, and short
// time-outs. Tests play the user through the platform and call commands as the pages do.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "dev-zub/dev_zub.hpp"
#include "pairing/saved_zub.hpp"
#include "platform/testing/test_platform.hpp"
#include "runtime/runtime.hpp"
#include "shell/loop.hpp"
#include "shell/shell.hpp"
#include "support/temp_folder.hpp"
#include "support/test_authority.hpp"

namespace zub::testing {

using namespace std::chrono_literals;

struct HarnessOptions {
  std::optional<pairing::SavedZub> zub{};
  std::string home = "zub-app://localhost/";
  // Where the main window starts; home when empty.
  std::string main_url{};
  std::string hub_url = "https://hub.test";
  std::string hub_domain = "zubs.test";
  std::chrono::milliseconds timeout = 1500ms;
  // The pairing file cannot be written: a folder stands where its temporary file would go.
  bool unwritable = false;
};

using test_support::TempFolder;
using test_support::TrustedAuthority;

// The loop's durations in tests.
shell::LoopTimes fast_times();

class Harness {
  // First, so that it goes last.
  TempFolder folder_;

 public:
  explicit Harness(HarnessOptions options = {});
  ~Harness();

  // Starts the search loop, as the setup step does.
  void start_loop(shell::LoopTimes times = fast_times());
  // A page's command call and its answer.
  platform::testing::Answer call(std::string name,
                                 nlohmann::json arguments = nlohmann::json::object());
  // The answer of view, parsed.
  nlohmann::json view();
  // Uses up a stored wake-up; true when there was one.
  bool woken();
  // The pairing file's text; none when it does not exist.
  std::optional<std::string> file_text() const;
  const std::filesystem::path& saved_path() const { return saved_path_; }
  // A tray tooltip was set, as the last one.
  std::optional<std::string> last_tooltip() const;

  platform::testing::TestPlatform platform;
  runtime::Runtime tasks;
  std::shared_ptr<shell::Shell> shell;

 private:
  std::filesystem::path saved_path_;
};

// A pairing with one key and these addresses, none last.
pairing::SavedZub paired(std::string key, std::vector<std::string> addresses,
                         std::optional<std::string> last = std::nullopt);

// A development Zub on 127.0.0.1, or the test stops.
dev_zub::DevZub start_zub(dev_zub::Options options = {});
// An address on 127.0.0.1 where nothing listens.
std::string silent_address();

// Polls until the condition holds or the limit passes; the condition's last outcome.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 8s);

}  // namespace zub::testing
