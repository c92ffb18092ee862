// The world an update look runs in: a signing key, a test authority that the process trusts,
// two update servers, a recording installer and a desktop stand-in with its main window.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "https_server.hpp"
#include "platform/testing/test_platform.hpp"
#include "runtime/runtime.hpp"
#include "support.hpp"
#include "updates/update_task.hpp"
#include "updates/updater.hpp"

namespace zub::updates::testing {

inline constexpr const char* kManifestPath = "/desktop/update.json";
inline constexpr const char* kPackagePath = "/download/zub-setup";

// Public throughout, so that the tables of cases can arrange it.
class UpdateFixture : public ::testing::Test {
 public:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Settings that name the first server's endpoint, the suite's key and version 0.1.2.
  UpdateSettings settings() const;
  // The first server offers the package as the version, signed for it by the suite's key.
  void offer(const std::string& version, const Bytes& package);
  void offer(const std::string& version, const Bytes& package, const std::string& signature);
  // The manifest text for the first server's package.
  std::string manifest(const std::string& version, const std::string& signature) const;
  Bytes installer() const { return recording_installer(marker()); }

  // Waits a while for the installer to write its marker; its lines, or none.
  std::optional<std::vector<std::string>> installer_run() const;
  bool installer_ran() const;

  std::filesystem::path marker() const { return temp_->path() / "installer-ran"; }

  // Runs the update task with the times given, on the fixture's runtime.
  void start_task(UpdateSettings settings, UpdateTimes times);
  // The lines the task wrote to the standard error stream, once there are at least count of
  // them or after a while.
  std::vector<std::string> stderr_lines(std::size_t count) const;
  // Waits a while for the app to be asked to exit.
  std::optional<int> exit_code() const;

  static inline std::unique_ptr<SigningKey> key_;
  static inline std::unique_ptr<SigningKey> other_key_;
  static inline std::unique_ptr<TrustedAuthority> authority_;

  std::unique_ptr<TempFolder> temp_;
  std::unique_ptr<StderrCapture> stderr_;
  std::optional<std::string> old_tmpdir_;
  std::unique_ptr<TestServer> server_;
  std::unique_ptr<TestServer> second_server_;
  // A server whose certificate comes from an authority nobody trusts, made when a test needs it.
  std::unique_ptr<TestAuthority> stranger_;
  std::unique_ptr<TestServer> untrusted_;
  platform::testing::TestPlatform app_;
  runtime::Runtime runtime_;
};

}  // namespace zub::updates::testing
