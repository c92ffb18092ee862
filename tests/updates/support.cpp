/*
 * Helpers for the update tests. Byte and file conversion and libsodium's base64 support everything
 * else. SigningKey drives the minisign command-line tool inside its own folder. StderrCapture
 * sends file descriptor 2 to a file for the length of its life. make_zip builds a zip in memory
 * with libarchive, and recording_installer writes a shell script that reports how it was started.
 */
#include "support.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sodium.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "support/run_program.hpp"

namespace zub::updates::testing {

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Throws when the file cannot be opened; reads every byte, with no text-mode translation.
Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The stream state after the write catches both a failed open and a short write, and either one
// throws.
void write_file(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string base64(const Bytes& bytes) {
  // The encoded length includes the terminating NUL that sodium_bin2base64 writes.
  std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating NUL
  return text;
}

// -G makes a key pair and -W leaves the secret key without a password, so signing later needs no
// prompt.
SigningKey::SigningKey() {
  test_support::run_program({"minisign", "-G", "-W", "-p", (folder_.path() / "key.pub").string(),
                             "-s", (folder_.path() / "key.sec").string()});
}

std::string SigningKey::public_key() const {
  return base64(read_file(folder_.path() / "key.pub"));
}

// The same "package" file in the key's folder is overwritten by each call.
std::string SigningKey::sign(const Bytes& package, const std::string& trusted_comment,
                             bool legacy) const {
  const auto file = folder_.path() / "package";
  write_file(file, package);
  return sign_file(file, trusted_comment, legacy);
}

std::string SigningKey::sign_file(const std::filesystem::path& file,
                                  const std::string& trusted_comment, bool legacy) const {
  // The signature file is reused too: -x names the output, -t sets the trusted comment, and -l
  // asks for a legacy signature.
  const auto signature = folder_.path() / "package.minisig";
  std::vector<std::string> command = {
      "minisign", "-S",           "-s", (folder_.path() / "key.sec").string(),
      "-m",       file.string(),  "-x", signature.string(),
      "-t",       trusted_comment};
  if (legacy) command.push_back("-l");
  test_support::run_program(command);
  return base64(read_file(signature));
}

// A trusted comment with a fixed timestamp and file field, and the version last, in the form the
// updater reads.
std::string SigningKey::sign_version(const Bytes& package, const std::string& version) const {
  return sign(package, "timestamp:1700000000\tfile:zub-setup\tversion:" + version);
}

// Flushing first sends text already buffered to the real stream; the saved descriptor is what the
// destructor puts back.
StderrCapture::StderrCapture(const std::filesystem::path& file) : file_(file) {
  std::fflush(stderr);
  saved_ = ::dup(STDERR_FILENO);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (saved_ < 0 || fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) {
    throw std::runtime_error("cannot capture the standard error stream");
  }
  ::close(fd);
}

// Flushed before fd 2 is restored, so everything captured reaches the file.
StderrCapture::~StderrCapture() {
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
}

// Splits on '\n'; text after the last newline is not returned.
std::vector<std::string> StderrCapture::lines() const {
  const Bytes bytes = read_file(file_);
  std::vector<std::string> lines;
  std::string line;
  for (const auto byte : bytes) {
    if (byte == '\n') {
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line += static_cast<char>(byte);
    }
  }
  return lines;
}

// The archive is written into a fixed 1 MiB buffer; used receives the written size, and the buffer
// is cut to it after closing.
Bytes make_zip(const std::vector<ZipEntry>& entries) {
  const std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(),
                                                                       archive_write_free);
  archive_write_set_format_zip(writer.get());
  Bytes zip(1 << 20);
  std::size_t used = 0;
  if (archive_write_open_memory(writer.get(), zip.data(), zip.size(), &used) != ARCHIVE_OK) {
    throw std::runtime_error("cannot write a zip");
  }
  for (const auto& item : entries) {
    const std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                              archive_entry_free);
    archive_entry_set_pathname(entry.get(), item.path.c_str());
    // A symlink's content is its target, and directories and links get size 0, so only regular
    // files write data.
    archive_entry_set_perm(entry.get(), item.mode);
    std::size_t size = 0;
    switch (item.type) {
      case ZipEntry::Type::File:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        size = item.content.size();
        break;
      case ZipEntry::Type::Directory:
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        break;
      case ZipEntry::Type::Symlink:
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink(entry.get(), item.content.c_str());
        break;
    }
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(size));
    if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK ||
        (size > 0 && archive_write_data(writer.get(), item.content.data(), size) !=
                         static_cast<la_ssize_t>(size))) {
      throw std::runtime_error(std::string("cannot add to a zip: ") +
                               archive_error_string(writer.get()));
    }
  }
  // Closing writes the zip's central directory, so used is only final after it.
  if (archive_write_close(writer.get()) != ARCHIVE_OK) throw std::runtime_error("zip not closed");
  zip.resize(used);
  return zip;
}

// The script prints each argument on its own line and then its working folder into marker.part,
// and renames it to the marker, so a reader never sees half a file.
Bytes recording_installer(const std::filesystem::path& marker) {
  return bytes_of("#!/bin/sh\n{ for argument in \"$@\"; do echo \"$argument\"; done; pwd; } > '" +
                  marker.string() + ".part' && mv '" + marker.string() + ".part' '" +
                  marker.string() + "'\n");
}

}  // namespace zub::updates::testing
