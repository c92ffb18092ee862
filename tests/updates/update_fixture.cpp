/*
 * Builds the world each update test runs in and gives the tests helpers that wait for what the
 * update task does. The suite-wide setup makes two signing keys and one trusted authority, which
 * every test shares through static members. Each test's SetUp makes a fresh temp folder, points
 * TMPDIR at it, captures standard error into it and starts two servers certified by that
 * authority. Tests call offer to put a manifest and a package on the first server, start_task to
 * run update_task on the runtime, and then the waiting helpers, which poll in 10 ms steps for up
 * to about ten seconds. TearDown undoes SetUp in the reverse order.
 */
#include "update_fixture.hpp"

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

namespace zub::updates::testing {

void UpdateFixture::SetUpTestSuite() {
  // other_key_ is a second, unrelated key pair; it signs packages that the suite key in the
  // settings has to refuse.
  key_ = std::make_unique<SigningKey>();
  other_key_ = std::make_unique<SigningKey>();
  authority_ = std::make_unique<TrustedAuthority>();
}

void UpdateFixture::TearDownTestSuite() {
  key_.reset();
  other_key_.reset();
  authority_.reset();
}

void UpdateFixture::SetUp() {
  // The temp folder comes first, because TMPDIR, the stderr file and the installer's marker all
  // live inside it.
  temp_ = std::make_unique<TempFolder>();
  // The folders the installs leave behind go with the test's own folder.
  if (const char* tmpdir = ::getenv("TMPDIR")) old_tmpdir_ = tmpdir;
  ::setenv("TMPDIR", temp_->path().c_str(), 1);
  stderr_ = std::make_unique<StderrCapture>(temp_->path() / "stderr");
  server_ = std::make_unique<TestServer>(authority_.get());
  second_server_ = std::make_unique<TestServer>(authority_.get());
  app_.open_window("main", "zub-app://localhost/");
}

void UpdateFixture::TearDown() {
  // Stopping the runtime first ends the update task while the servers, the stderr capture and the
  // folder it may still be using are all still alive.
  runtime_.stop();
  server_.reset();
  second_server_.reset();
  untrusted_.reset();
  stranger_.reset();
  stderr_.reset();
  // Restores the earlier TMPDIR, or removes the variable if there was none, so that a later test
  // does not inherit a path to a deleted folder.
  if (old_tmpdir_) {
    ::setenv("TMPDIR", old_tmpdir_->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  temp_.reset();
}

UpdateSettings UpdateFixture::settings() const {
  // With requireSignedVersion set, the signature's trusted comment has to name the announced
  // version. Offered versions are compared against the running 0.1.2, so 0.2.0 installs and 0.1.1
  // does not.
  return {.updater = {{"endpoints", nlohmann::json::array({server_->url(kManifestPath)})},
                      {"pubkey", key_->public_key()},
                      {"requireSignedVersion", true},
                      {"windows", {{"installMode", "passive"}}}},
          .version = "0.1.2"};
}

void UpdateFixture::offer(const std::string& version, const Bytes& package) {
  offer(version, package, key_->sign_version(package, version));
}

void UpdateFixture::offer(const std::string& version, const Bytes& package,
                          const std::string& signature) {
  server_->put(kManifestPath, 200, manifest(version, signature));
  server_->put(kPackagePath, 200, std::string(package.begin(), package.end()));
}

std::string UpdateFixture::manifest(const std::string& version,
                                    const std::string& signature) const {
  // Uses the per-platform form. Only the linux-x86_64 entry leads to the server. The
  // windows-x86_64 entry has an address and a signature that could never work, so a look that
  // picked it would fail.
  return nlohmann::json{
      {"version", version},
      {"notes", "Better."},
      {"pub_date", "2024-05-01T12:00:00Z"},
      {"platforms",
       {{"linux-x86_64", {{"url", server_->url(kPackagePath)}, {"signature", signature}}},
        {"windows-x86_64", {{"url", "https://127.0.0.1:1/zub.msi"}, {"signature", "x"}}}}}}
      .dump();
}

void UpdateFixture::start_task(UpdateSettings settings, UpdateTimes times) {
  // The lambda owns its own moved copy of the settings, so the caller's copy may go. It also
  // captures this, which is why TearDown stops the runtime before anything else is destroyed.
  runtime_.spawn([this, settings = std::move(settings), times] {
    update_task(app_, runtime_, settings, times);
  });
}

std::vector<std::string> UpdateFixture::stderr_lines(std::size_t count) const {
  // Polls up to 1000 times, 10 ms apart, and returns whatever lines exist even if there are fewer
  // than count. With count 0 it returns at once.
  for (int i = 0; i < 1000 && stderr_->lines().size() < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return stderr_->lines();
}

std::optional<int> UpdateFixture::exit_code() const {
  for (int i = 0; i < 1000 && !app_.exit_code(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return app_.exit_code();
}

std::optional<std::vector<std::string>> UpdateFixture::installer_run() const {
  // If the marker still does not exist after the wait, the stream fails to open and the result is
  // nullopt.
  for (int i = 0; i < 1000 && !std::filesystem::exists(marker()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(marker());
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool UpdateFixture::installer_ran() const {
  // An installer is started before the look ends; give a started one time to write.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return std::filesystem::exists(marker());
}

}  // namespace zub::updates::testing
