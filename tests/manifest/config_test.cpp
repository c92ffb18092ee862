/*
 * Checks the built configuration and package info against fixed values and against the
 * repository's version file, then inspects the updater settings. The public key is taken apart
 * with libsodium's base64 decoding to check its two-line layout and that the id in the comment
 * matches the id inside the key.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <string>

#include "manifest/config.hpp"
#include "manifest/package_info.hpp"

namespace zub::manifest {
namespace {

// The version as the repository writes it, once.
std::string version_file() {
  // Reads only the first line; if the file is missing the result is empty, which the test asserts
  // against before comparing.
  std::ifstream in(ZUB_VERSION_FILE);
  std::string line;
  std::getline(in, line);
  return line;
}

TEST(Config, HoldsTheIdentityAndThePolicy) {
  const auto config = make_config();
  EXPECT_EQ(config.product_name, "Zub");
  EXPECT_EQ(config.executable_name, "Zub");
  ASSERT_FALSE(version_file().empty());
  EXPECT_EQ(config.version, version_file());
  EXPECT_EQ(config.identifier, "com.talvex.zub.desktop");
  EXPECT_EQ(config.security_policy,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "connect-src ipc: http://ipc.localhost");
}

TEST(Config, TheUpdaterSettingsVerifyEverythingAndInstallPassively) {
  const auto config = make_config();
  ASSERT_EQ(config.service_settings.size(), 1u);
  const auto& updater = config.service_settings.at("updater");
  std::vector<std::string> keys;
  // nlohmann::json objects keep their keys sorted by default, so the expected list is in
  // alphabetical order.
  for (const auto& [key, value] : updater.items()) keys.push_back(key);
  // Every "dangerous…" and "allowDowngrades" key is absent, so it keeps its default of false.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"endpoints", "pubkey", "requireSignedVersion", "windows"}));
  EXPECT_EQ(updater.at("requireSignedVersion"), true);
  EXPECT_EQ(updater.at("windows"), nlohmann::json({{"installMode", "passive"}}));
  ASSERT_TRUE(updater.at("endpoints").is_array());
  ASSERT_FALSE(updater.at("endpoints").empty());
  // Every endpoint must be HTTPS and end in the same update path.
  for (const auto& endpoint : updater.at("endpoints")) {
    const auto text = endpoint.get<std::string>();
    EXPECT_TRUE(text.starts_with("https://")) << text;
    EXPECT_TRUE(text.ends_with("/desktop/update.json")) << text;
  }
}

// The key is a minisign public-key file: a comment naming the key id, then "Ed", the id and
// the 32-byte Ed25519 key in base64.
TEST(Config, ThePublicKeyIsABase64MinisignKeyFile) {
  const auto pubkey = make_config().service_settings.at("updater").at("pubkey").get<std::string>();
  // 152 base64 characters decode to at most 152 / 4 * 3 = 114 bytes, so a buffer of pubkey.size()
  // bytes is always large enough.
  ASSERT_EQ(pubkey.size(), 152u);
  std::string file(pubkey.size(), '\0');
  std::size_t length = 0;
  ASSERT_EQ(
      sodium_base642bin(reinterpret_cast<unsigned char*>(file.data()), file.size(), pubkey.data(),
                        pubkey.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
      0);
  // Shrinks the buffer to the number of bytes actually decoded.
  file.resize(length);
  const auto newline = file.find('\n');
  ASSERT_NE(newline, std::string::npos);
  const auto comment = file.substr(0, newline);
  const auto key_line = file.substr(newline + 1);
  constexpr std::string_view prefix = "untrusted comment: minisign public key ";
  ASSERT_TRUE(comment.starts_with(prefix)) << comment;
  ASSERT_TRUE(key_line.ends_with("\n"));
  // 42 bytes: the two signature-algorithm letters, an 8-byte key id and the 32-byte key; base64 of
  // 42 bytes is exactly 56 characters with no padding.
  unsigned char key[42];
  // key_line.size() - 1 leaves out the trailing newline checked just above.
  ASSERT_EQ(sodium_base642bin(key, sizeof key, key_line.data(), key_line.size() - 1, nullptr,
                              &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  ASSERT_EQ(length, 42u);
  EXPECT_EQ(key[0], 'E');
  EXPECT_EQ(key[1], 'd');
  std::string id;  // the comment names the id as hexadecimal, most significant byte first
  // The id occupies key[2] to key[9] with the least significant byte first; walking from 9 down to
  // 2 prints it most significant first, so key[9] = 0xAB and key[2] = 0x01 give "AB…01".
  for (int i = 9; i >= 2; --i) {
    static constexpr char digits[] = "0123456789ABCDEF";
    id += digits[key[i] >> 4];
    id += digits[key[i] & 15];
  }
  EXPECT_EQ(comment.substr(prefix.size()), id);
}

// The package info carries the name, the parsed version, an empty authors string, a description
// and the package name.
TEST(PackageInfo, HoldsTheParsedVersion) {
  const auto info = make_package_info();
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->name, "Zub");
  EXPECT_EQ(info->version, (Version{0, 1, 2, {}, {}}));
  EXPECT_EQ(info->authors, "");
  EXPECT_EQ(info->description, "Zub for the desktop");
  EXPECT_EQ(info->package_name, "zub-desktop");
}

}  // namespace
}  // namespace zub::manifest
