#include "harness.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "commands/commands.hpp"
#include "commands/dispatch.hpp"
#include "shell/navigation.hpp"
#include "zub/zub_client.hpp"

namespace zub::testing {
namespace {

zub::HttpClient client_or_throw(zub::HttpClient::Settings settings) {
  auto client = zub::HttpClient::build(settings);
  if (!client) throw std::runtime_error(client.error());
  return std::move(*client);
}

}  // namespace

shell::LoopTimes fast_times() {
  return {.look_pause = 100ms, .watch_interval = 60ms, .retry_pause = 60ms};
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zub-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

TrustedAuthority::TrustedAuthority() {
  const auto path = [&](const char* name) { return (folder_.path() / name).string(); };
  std::ofstream(path("server.ext"))
      << "subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:*.zubs.localhost\n"
         "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
         "extendedKeyUsage=serverAuth\n";
  const std::string quiet = " >/dev/null 2>&1";
  const std::string commands[] = {
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " +
          path("authority.key") + " -out " + path("authority.pem") +
          " -days 2 -subj '/CN=Zub test authority' -addext basicConstraints=critical,CA:TRUE"
          " -addext keyUsage=critical,keyCertSign,cRLSign",
      "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " +
          path("server.key") + " -out " + path("server.csr") + " -subj /CN=localhost",
      "openssl x509 -req -in " + path("server.csr") + " -CA " + path("authority.pem") + " -CAkey " +
          path("authority.key") + " -CAcreateserial -out " + path("server.pem") +
          " -days 2 -extfile " + path("server.ext"),
  };
  for (const auto& command : commands) {
    if (std::system((command + quiet).c_str()) != 0) {
      throw std::runtime_error("openssl failed: " + command);
    }
  }
  server_ = {folder_.path() / "server.pem", folder_.path() / "server.key"};
  setenv("SSL_CERT_FILE", path("authority.pem").c_str(), 1);
}

TrustedAuthority::~TrustedAuthority() {
  unsetenv("SSL_CERT_FILE");
}

Harness::Harness(HarnessOptions options) {
  auto home = url::Url::parse(options.home);
  if (!home) throw std::runtime_error("home: " + home.error());
  zub::ZubClient client{
      .https = client_or_throw({.timeout = options.timeout, .proxy = true}),
      .http = client_or_throw({.timeout = options.timeout, .proxy = false}),
  };
  saved_path_ = folder_.path() / "zub.json";
  if (options.zub) {
    if (auto saved = pairing::save_zub(saved_path(), options.zub); !saved) {
      throw std::runtime_error(saved.error());
    }
  }
  if (options.unwritable) std::filesystem::create_directory(folder_.path() / "zub.json.new");
  shell = std::make_shared<shell::Shell>(
      platform, tasks, options.hub_url, options.hub_domain,
      client_or_throw({.timeout = options.timeout, .proxy = true}), saved_path(), *home,
      std::move(client), shell::ShellState::at_start(options.zub));
  platform.manage(shell);
  platform.open_window(std::string(shell::kMain),
                       options.main_url.empty() ? options.home : options.main_url);
  platform.set_navigation_handler(shell::kMain, [weak = std::weak_ptr(shell)](const url::Url& url) {
    const auto held = weak.lock();
    return held && shell::handle_navigation(held, url);
  });
  platform.add_tray_icon("zub");
  platform.set_command_handler([this](platform::CommandCall& call) {
    return commands::dispatch_command(platform, tasks, call);
  });
}

Harness::~Harness() {
  tasks.stop();
}

void Harness::start_loop(shell::LoopTimes times) {
  tasks.spawn([held = shell, times] { shell::shell_loop(held, times); });
}

platform::testing::Answer Harness::call(std::string name, nlohmann::json arguments) {
  auto answer = platform.invoke(std::move(name), std::move(arguments));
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
  return nlohmann::json::parse(*answer);
}

bool Harness::woken() {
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
  const auto tooltips = platform.tooltips("zub");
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
  return start_zub().address();
}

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
