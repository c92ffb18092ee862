// What the update tests make for real: folders, minisign keys and signatures, zips.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"

namespace zub::updates::testing {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text);
Bytes read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const Bytes& bytes);
std::string base64(const Bytes& bytes);

using test_support::TempFolder;

// A minisign key pair made by the minisign tool, without a password.
class SigningKey {
 public:
  SigningKey();

  // The base64 of the public-key file, as the update settings carry it.
  std::string public_key() const;
  // The base64 of the minisign signature file of the bytes with this trusted comment; legacy
  // signs the bytes themselves ("Ed") rather than their hash ("ED").
  std::string sign(const Bytes& package, const std::string& trusted_comment,
                   bool legacy = false) const;
  // The same for a file, which is read by the tool rather than by this process.
  std::string sign_file(const std::filesystem::path& file, const std::string& trusted_comment,
                        bool legacy = false) const;
  // A signature whose trusted comment names the version, as the release tooling writes it.
  std::string sign_version(const Bytes& package, const std::string& version) const;

 private:
  TempFolder folder_;
};

// Sends this process's standard error stream to a file while it lives.
class StderrCapture {
 public:
  explicit StderrCapture(const std::filesystem::path& file);
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  ~StderrCapture();
  // The complete lines written so far.
  std::vector<std::string> lines() const;

 private:
  std::filesystem::path file_;
  int saved_;
};

struct ZipEntry {
  enum class Type { File, Directory, Symlink };
  std::string path;
  std::string content;  // a file's bytes, or a link's target
  Type type = Type::File;
  unsigned mode = 0755;
};

// A zip archive written by libarchive.
Bytes make_zip(const std::vector<ZipEntry>& entries);

// A shell script that writes its arguments, one a line, and its working directory to the marker.
Bytes recording_installer(const std::filesystem::path& marker);

}  // namespace zub::updates::testing
