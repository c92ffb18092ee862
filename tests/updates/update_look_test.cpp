// Whole looks of the update task against real https servers, real minisign signatures and a
// real installer: what gets installed, and the one line written for each look that fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "update_fixture.hpp"

namespace zub::updates::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::SizeIs;
using ::testing::StartsWith;

// The first look comes at once; a second would come only after an hour.
constexpr UpdateTimes kOneLook{.first_look = 0s, .between_looks = 1h, .window_check = 10ms};

class UpdateLook : public UpdateFixture {};

// The first look comes at once (first_look 0s), installs 0.2.0 and asks the app to exit with code
// 0.
TEST_F(UpdateLook, TheFirstLookInstallsAtOnceAndExits) {
  offer("0.2.0", installer());
  ASSERT_TRUE(app_.visible("main"));
  start_task(settings(), kOneLook);

  EXPECT_EQ(exit_code(), 0);
  const auto run = installer_run();
  ASSERT_TRUE(run);
  // "--passive" comes from the settings' installMode. The second line the installer records is its
  // working directory. That directory sits under the test's folder because SetUp pointed TMPDIR
  // there.
  EXPECT_THAT(*run, ElementsAre("--passive", StartsWith((temp_->path() / "zub-update-").string())));
  EXPECT_THAT(stderr_lines(1), ElementsAre("[zub] installing version 0.2.0"));
  // cleaned_up shows the app was shut down properly before it exited, not merely asked to exit.
  EXPECT_TRUE(app_.cleaned_up());
  // The installer runs on from its folder after the app has ended.
  EXPECT_TRUE(std::filesystem::is_directory(run->at(1)));
}

TEST_F(UpdateLook, InstallsTheOneInstallerOfAZip) {
  const Bytes script = installer();
  // The zip has a folder holding one install script and one other file. The recorded working
  // directory ends in zub-0.2.0, which shows the installer ran from inside the unpacked folder.
  const Bytes zip = make_zip({{"zub-0.2.0/", "", ZipEntry::Type::Directory},
                              {"zub-0.2.0/install.sh", std::string(script.begin(), script.end())},
                              {"zub-0.2.0/zub", "the new program"}});
  offer("0.2.0", zip);
  start_task(settings(), kOneLook);

  EXPECT_EQ(exit_code(), 0);
  const auto run = installer_run();
  ASSERT_TRUE(run);
  EXPECT_THAT(*run, ElementsAre("--passive", ::testing::EndsWith("/zub-0.2.0")));
}

TEST_F(UpdateLook, TakesThePackageForAllPlatforms) {
  const Bytes package = installer();
  server_->put(kPackagePath, 200, std::string(package.begin(), package.end()));
  // The all-platforms form, with no "platforms" member. The manifest says v0.2.0 while the
  // signature names 0.2.0, so the leading v must be dropped both before the check and in the
  // printed line.
  server_->put(kManifestPath, 200,
               nlohmann::json{{"version", "v0.2.0"},
                              {"url", server_->url(kPackagePath)},
                              {"signature", key_->sign_version(package, "0.2.0")}}
                   .dump());
  start_task(settings(), kOneLook);

  EXPECT_EQ(exit_code(), 0);
  EXPECT_TRUE(installer_run());
  EXPECT_THAT(stderr_lines(1), ElementsAre("[zub] installing version 0.2.0"));
}

TEST_F(UpdateLook, BuildMetadataOfTheRunningVersionIsNewer) {
  // A version that differs from the running 0.1.2 only by build metadata is still taken as an
  // update and installed.
  offer("0.1.2+build", installer());
  start_task(settings(), kOneLook);

  EXPECT_EQ(exit_code(), 0);
  EXPECT_TRUE(installer_run());
  EXPECT_THAT(stderr_lines(1), ElementsAre("[zub] installing version 0.1.2+build"));
}

TEST_F(UpdateLook, NothingNewerMeansNothingDownloadedAndNothingWritten) {
  // The same version, the same version with a leading v, older versions, and a prerelease of
  // 0.1.2, which ranks below 0.1.2. None of these is newer. Each call fetches the manifest exactly
  // once.
  for (const char* version : {"0.1.2", "v0.1.2", "0.1.1", "0.0.9+build", "0.1.2-rc.1"}) {
    offer(version, installer());
    const int looks_before = server_->requests(kManifestPath);
    const auto looked = update_once(app_, runtime_, settings(), true, 10ms);
    EXPECT_TRUE(looked) << version << ": " << looked.error();
    EXPECT_EQ(server_->requests(kManifestPath), looks_before + 1) << version;
  }
  // Across all five looks, the package path is never requested.
  EXPECT_EQ(server_->requests(kPackagePath), 0);
  EXPECT_FALSE(installer_ran());
  EXPECT_FALSE(app_.exit_code());
  // stderr_lines(0) does not wait, so this checks the lines written by the time the loop ends.
  EXPECT_THAT(stderr_lines(0), SizeIs(0));
}

TEST_F(UpdateLook, TheFirstEndpointThatAnswersWithAManifestDecides) {
  // With white space after it, the deciding manifest is as long as a manifest may be.
  const auto padded = [](std::string text, std::size_t length) {
    text.resize(length, ' ');
    return text;
  };
  const Bytes package = installer();
  offer("0.2.0", package);
  server_->put(kManifestPath, 200,
               padded(manifest("0.2.0", key_->sign_version(package, "0.2.0")), kMaxManifestBody));
  // The second server announces the running version, so if it were the endpoint that decided, the
  // look would install nothing.
  second_server_->put(kManifestPath, 200, R"({"version": "0.1.2", "url": "u", "signature": "s"})");
  // Down, an error status, not JSON, not a manifest, too long: each passed over for the next.
  TestServer broken(authority_.get());
  broken.put("/500", 500, manifest("0.3.0", "x"));
  broken.put("/text", 200, "<html>maintenance</html>");
  broken.put("/array", 200, "[]");
  broken.put("/long", 200, padded(manifest("0.3.0", "x"), kMaxManifestBody + 1));
  auto with_broken_first = settings();
  // Endpoints are tried in order. The five broken ones are skipped, the first server decides, and
  // the second server is never asked.
  with_broken_first.updater["endpoints"] = nlohmann::json::array(
      {closed_https_url(), broken.url("/500"), broken.url("/text"), broken.url("/array"),
       broken.url("/long"), server_->url(kManifestPath), second_server_->url(kManifestPath)});
  start_task(with_broken_first, kOneLook);

  EXPECT_EQ(exit_code(), 0);
  EXPECT_TRUE(installer_run());
  EXPECT_EQ(second_server_->requests(kManifestPath), 0);

  // A valid manifest without an update decides as well: the endpoint after it is not asked.
  auto not_newer_first = settings();
  // Reversing the order lets the second server's answer of nothing newer decide, so the first
  // server's request count stays the same.
  not_newer_first.updater["endpoints"] =
      nlohmann::json::array({second_server_->url(kManifestPath), server_->url(kManifestPath)});
  const int looks_before = server_->requests(kManifestPath);
  EXPECT_TRUE(update_once(app_, runtime_, not_newer_first, true, 10ms));
  EXPECT_EQ(server_->requests(kManifestPath), looks_before);
}

TEST_F(UpdateLook, AnEndpointWhoseAnswerCannotBeReadLetsTheNextDecide) {
  offer("0.2.0", installer());
  // The same manifest, with a number no double holds in a member the app does not use.
  std::string unreadable = manifest("0.2.0", key_->sign_version(installer(), "0.2.0"));
  // Inserting at position 1 places the new member just after the opening brace, so the rest of the
  // manifest stays intact and valid.
  unreadable.insert(1, R"("downloads": 1e400, )");
  second_server_->put(kManifestPath, 200, unreadable);
  auto unreadable_first = settings();
  unreadable_first.updater["endpoints"] =
      nlohmann::json::array({second_server_->url(kManifestPath), server_->url(kManifestPath)});
  start_task(unreadable_first, kOneLook);

  EXPECT_EQ(exit_code(), 0);
  EXPECT_TRUE(installer_run());
  EXPECT_THAT(stderr_lines(1), ElementsAre("[zub] installing version 0.2.0"));
}

// A look that fails writes its failure line and installs nothing.
struct FailedLook {
  // Also becomes the case's test name through the generator at the end of the table, so it may
  // hold only letters, digits and underscores.
  const char* name;
  // Sets the servers up and returns the settings of the look.
  std::function<UpdateSettings(UpdateFixture&)> arrange;
  // The error's text after "[zub] couldn't check for a new version: ", or its beginning.
  std::function<std::string(const UpdateFixture&)> error;
  // False for errors that end with a port chosen when the test runs, which are then checked only
  // by their beginning.
  bool whole_error = true;
  // A package that proves unfit only when it is installed fails after the "installing" line.
  bool installing_first = false;
};

// Lets gtest print a case by its name in failure messages, instead of dumping the struct's raw
// bytes.
void PrintTo(const FailedLook& look, std::ostream* out) {
  *out << look.name;
}

class UpdateLookFails : public UpdateFixture, public ::testing::WithParamInterface<FailedLook> {};

TEST_P(UpdateLookFails, WithItsLineAndNothingInstalled) {
  const UpdateSettings look_settings = GetParam().arrange(*this);
  start_task(look_settings, kOneLook);

  // A package that is refused only at install time has already written the "installing" line
  // before its error.
  const std::size_t count = GetParam().installing_first ? 2 : 1;
  const auto lines = stderr_lines(count);
  ASSERT_THAT(lines, SizeIs(count));
  if (GetParam().installing_first) {
    EXPECT_EQ(lines[0], "[zub] installing version 0.2.0");
  }
  const std::string prefix = "[zub] couldn't check for a new version: ";
  if (GetParam().whole_error) {
    EXPECT_EQ(lines.back(), prefix + GetParam().error(*this));
  } else {
    EXPECT_THAT(lines.back(), StartsWith(prefix + GetParam().error(*this)));
  }
  EXPECT_FALSE(installer_ran());
  EXPECT_FALSE(app_.exit_code());
  // The ../escaped zip entry would land at this path if it were written one level above a package
  // folder made in the test's folder.
  EXPECT_FALSE(std::filesystem::exists(temp_->path() / "escaped"));
  // A refused package leaves no folder behind.
  for (const auto& entry : std::filesystem::directory_iterator(temp_->path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("zub-update-")) << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UpdateLookFails,
    ::testing::Values(
        FailedLook{"AnotherKey",
                   [](UpdateFixture& t) {
                     const Bytes package = t.installer();
                     // The signature is valid in itself, but it was made by the unrelated key, not
                     // the one the settings carry.
                     t.offer("0.2.0", package, t.other_key_->sign_version(package, "0.2.0"));
                     return t.settings();
                   },
                   [](const UpdateFixture&) { return "the package was signed with another key"; }},
        FailedLook{"ATamperedPackage",
                   [](UpdateFixture& t) {
                     const Bytes package = t.installer();
                     Bytes tampered = package;
                     // One byte is added after signing, so the signature over the original bytes
                     // no longer fits the bytes that are served.
                     tampered.push_back('\n');
                     t.offer("0.2.0", tampered, t.key_->sign_version(package, "0.2.0"));
                     return t.settings();
                   },
                   [](const UpdateFixture&) { return "the package signature does not verify"; }},
        FailedLook{"ASignatureWithoutVersion",
                   [](UpdateFixture& t) {
                     const Bytes package = t.installer();
                     t.offer("0.2.0", package,
                             t.key_->sign(package, "timestamp:1700000000\tfile:zub-setup"));
                     return t.settings();
                   },
                   [](const UpdateFixture&) { return "the package signature names no version"; }},
        FailedLook{"ASignatureOfAnotherVersion",
                   [](UpdateFixture& t) {
                     const Bytes package = t.installer();
                     t.offer("0.2.0", package, t.key_->sign_version(package, "0.2.0-rc.1"));
                     return t.settings();
                   },
                   [](const UpdateFixture&) {
                     return "the package signature names version 0.2.0-rc.1, not the announced "
                            "0.2.0";
                   }},
        FailedLook{"AnHttpEndpoint",
                   [](UpdateFixture& t) {
                     t.offer("0.2.0", t.installer());
                     auto plain_settings = t.settings();
                     // substr(5) drops the five characters of "https", so the first endpoint is
                     // the same address with scheme http. It fails the whole look rather than
                     // being skipped, even though the https address comes after it.
                     plain_settings.updater["endpoints"] =
                         nlohmann::json::array({"http" + t.server_->url(kManifestPath).substr(5),
                                                t.server_->url(kManifestPath)});
                     return plain_settings;
                   },
                   [](const UpdateFixture& t) {
                     return "the update endpoint http" + t.server_->url(kManifestPath).substr(5) +
                            " is not https";
                   }},
        FailedLook{"AZipWithAnEntryOutsideItsFolder",
                   [](UpdateFixture& t) {
                     const Bytes installer = t.installer();
                     const std::string script(installer.begin(), installer.end());
                     // A zip entry that climbs out of its folder is noticed only while the package
                     // is being installed, hence both flags are true.
                     t.offer("0.2.0", make_zip({{"setup.sh", script}, {"../escaped", script}}));
                     return t.settings();
                   },
                   [](const UpdateFixture&) {
                     return "the package holds an entry outside its folder: ../escaped";
                   },
                   true, true},
        FailedLook{"AZipWithoutAnInstaller",
                   [](UpdateFixture& t) {
                     t.offer("0.2.0", make_zip({{"zub", "a program, but no installer"}}));
                     return t.settings();
                   },
                   [](const UpdateFixture&) { return "the package is not an installer"; }, true,
                   true},
        FailedLook{"ADownloadAnsweredWithAnError",
                   [](UpdateFixture& t) {
                     t.offer("0.2.0", t.installer());
                     // Replaces the package offered just before with a 404 answer. The error names
                     // the package address and the status.
                     t.server_->put(kPackagePath, 404, "gone");
                     return t.settings();
                   },
                   [](const UpdateFixture& t) {
                     return "the download of " + t.server_->url(kPackagePath) +
                            " failed: answered with status 404";
                   }},
        FailedLook{"APlainPackageAddress",
                   [](UpdateFixture& t) {
                     // A package address with scheme http is refused before anything is
                     // downloaded, so the signature never matters.
                     t.server_->put(kManifestPath, 200,
                                    R"({"version": "0.2.0", "url": "http://127.0.0.1:1/zub",
                                        "signature": "c2ln"})");
                     return t.settings();
                   },
                   [](const UpdateFixture&) {
                     return "the package address http://127.0.0.1:1/zub is not https";
                   }},
        FailedLook{
            "APackageAddressWithControlCharacters",
            [](UpdateFixture& t) {
              t.server_->put(
                  kManifestPath, 200,
                  R"({"version": "0.2.0", "url": "http://127.0.0.1:1/a\nb\u0000c\u001b[31m",
                                        "signature": "c2ln"})");
              return t.settings();
            },
            [](const UpdateFixture&) {
              return R"(the package address http://127.0.0.1:1/a\x0ab\x00c\x1b[31m is not https)";
            }},
        FailedLook{"NoPackageForThisPlatform",
                   [](UpdateFixture& t) {
                     // The manifest is valid, but only for another platform. It fails at
                     // package_for, not in the reading step.
                     t.server_->put(kManifestPath, 200,
                                    R"({"version": "0.2.0", "platforms": {"windows-x86_64":
                             {"url": "https://127.0.0.1:1/zub.msi", "signature": "c2ln"}}})");
                     return t.settings();
                   },
                   [](const UpdateFixture&) {
                     return "the update manifest has no package for linux-x86_64";
                   }},
        FailedLook{"AnUntrustedCertificate",
                   [](UpdateFixture& t) {
                     // An authority that nothing trusts. The fetch from the only endpoint fails on
                     // the certificate, so the look ends with the error for when no endpoint
                     // answered.
                     t.stranger_ = std::make_unique<TestAuthority>();
                     t.untrusted_ = std::make_unique<TestServer>(t.stranger_.get());
                     t.untrusted_->put(kManifestPath, 200, t.manifest("0.2.0", "x"));
                     auto untrusted_settings = t.settings();
                     untrusted_settings.updater["endpoints"] =
                         nlohmann::json::array({t.untrusted_->url(kManifestPath)});
                     return untrusted_settings;
                   },
                   [](const UpdateFixture&) {
                     return "no update endpoint gave an update manifest (https://127.0.0.1:";
                   },
                   false},
        FailedLook{"EveryEndpointDown",
                   [](UpdateFixture& t) {
                     // Both endpoints are addresses from closed_https_url, so neither one can be
                     // reached.
                     auto down = t.settings();
                     down.updater["endpoints"] =
                         nlohmann::json::array({closed_https_url(), closed_https_url()});
                     return down;
                   },
                   [](const UpdateFixture&) {
                     return "no update endpoint gave an update manifest (https://127.0.0.1:";
                   },
                   false},
        FailedLook{"SettingsWithoutEndpoints",
                   [](UpdateFixture& t) {
                     auto no_endpoints = t.settings();
                     no_endpoints.updater.erase("endpoints");
                     return no_endpoints;
                   },
                   [](const UpdateFixture&) { return "the update settings name no endpoints"; }},
        FailedLook{"AKeyThatIsNoMinisignKey",
                   [](UpdateFixture& t) {
                     t.offer("0.2.0", t.installer());
                     auto no_key = t.settings();
                     // A base64 text whose content is not a minisign public-key file, so the key
                     // is refused even though a valid package is on offer.
                     no_key.updater["pubkey"] = "bm90IGEga2V5";
                     return no_key;
                   },
                   [](const UpdateFixture&) {
                     return "the update public key is not a minisign public-key file";
                   }}),
    [](const ::testing::TestParamInfo<FailedLook>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zub::updates::testing
