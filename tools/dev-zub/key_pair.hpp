// The dev Zub's Ed25519 key pair; the secret half is wiped when dropped.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace zub::dev_zub {

class KeyPair {
 public:
  static KeyPair fresh();
  // Reads the key kept in the file, or makes one and keeps it there (readable by its owner only).
  static std::expected<KeyPair, std::string> kept_in(const std::filesystem::path& file);

  std::array<std::uint8_t, 32> public_key() const;
  std::array<std::uint8_t, 64> sign(std::string_view message) const;

 private:
  struct Secret;
  struct WipeSecret {
    void operator()(Secret* secret) const;
  };
  explicit KeyPair(const std::array<std::uint8_t, 32>& seed);

  std::unique_ptr<Secret, WipeSecret> secret_;
};

}  // namespace zub::dev_zub
