/*
 * Tests the download-saving helpers. `plain_file_name` reduces a suggested name to one safe file
 * name within `kMaxDownloadNameBytes`, or else `kDefaultDownloadName`. `numbered_name` inserts a
 * counter before the last extension. `download_folder` picks the folder to save into.
 * `move_to_free_name` moves a finished file to the first name not yet taken in a folder.
 */
#include "platform/gtk/download_files.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

namespace zub::platform::gtk {
namespace {

TEST(DownloadFiles, ASuggestionBecomesAPlainFileName) {
  // 300 bytes is over the name bound, so the stem must be cut.
  const std::string long_stem(300, 'a');
  // "é" is two bytes: a cut after an odd number of them would split one.
  const std::string accents = [] {
    // 150 two-byte characters make 300 bytes.
    std::string text;
    for (int i = 0; i < 150; ++i) text += "\xC3\xA9";
    return text;
  }();
  const struct {
    std::string suggested;
    std::string plain;
  } rows[] = {
      {"report.pdf", "report.pdf"},
      {"../../etc/passwd", "passwd"},
      {"/home/someone/.bashrc", "bashrc"},
      {"folder\\inner\\notes.txt", "notes.txt"},
      {".bash_profile", "bash_profile"},
      {"..", std::string(kDefaultDownloadName)},
      {" . .hidden ", "hidden"},
      {"a\tb\nc\x7F"
       "d\xC2\x85"
       "e.txt",
       "abcde.txt"},
      {"bad\xFF\xC3(utf8.txt", "bad(utf8.txt"},
      {"", std::string(kDefaultDownloadName)},
      {"dir/", std::string(kDefaultDownloadName)},
      {long_stem + ".pdf", std::string(kMaxDownloadNameBytes - 4, 'a') + ".pdf"},
      {long_stem + "." + std::string(40, 'x'), std::string(kMaxDownloadNameBytes, 'a')},
      {"x" + accents + ".txt", "x" + accents.substr(0, 194) + ".txt"},
  };
  // The rows cover these cases: every directory part is dropped for both slash kinds; leading dots
  // and surrounding spaces are stripped; control bytes, DEL, the two-byte C1 character and invalid
  // UTF-8 are removed; a short extension survives the cut while a 41-byte one does not; 194 bytes
  // is 97 whole characters, so the accented cut stays on a character boundary.
  for (const auto& row : rows) {
    const auto plain = plain_file_name(row.suggested);
    EXPECT_EQ(plain, row.plain) << row.suggested;
    // Every result, whatever its input, must fit the byte bound.
    EXPECT_LE(plain.size(), kMaxDownloadNameBytes) << row.suggested;
  }
}

TEST(DownloadFiles, ANumberGoesBeforeTheExtension) {
  // Number 0 means no number; a number goes before only the last extension, or at the end when
  // there is none.
  EXPECT_EQ(numbered_name("report.pdf", 0), "report.pdf");
  EXPECT_EQ(numbered_name("report.pdf", 2), "report (2).pdf");
  EXPECT_EQ(numbered_name("archive.tar.gz", 1), "archive.tar (1).gz");
  EXPECT_EQ(numbered_name("README", 1), "README (1)");
}

TEST(DownloadFiles, TheFolderIsTheUsersDownloadFolderButNeverTheHomeFolder) {
  const std::filesystem::path home = "/home/someone";
  // An absolute folder other than home is kept. Null, empty, relative paths and home itself, even
  // written with a trailing slash or `./`, all fall back to home's Downloads.
  EXPECT_EQ(download_folder("/home/someone/Saved", home), "/home/someone/Saved");
  EXPECT_EQ(download_folder(nullptr, home), "/home/someone/Downloads");
  EXPECT_EQ(download_folder("", home), "/home/someone/Downloads");
  EXPECT_EQ(download_folder("/home/someone", home), "/home/someone/Downloads");
  EXPECT_EQ(download_folder("/home/someone/", home), "/home/someone/Downloads");
  EXPECT_EQ(download_folder("/home/./someone", home), "/home/someone/Downloads");
  EXPECT_EQ(download_folder("Saved", home), "/home/someone/Downloads");
}

class FreeName : public ::testing::Test {
 protected:
  void SetUp() override {
    // `mkdtemp` gives each test a fresh folder of its own, which `TearDown` removes with all its
    // files.
    std::string name = (std::filesystem::temp_directory_path() / "zub-free-name-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    folder_ = name;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  void write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path) << text;
  }
  std::string read(const std::filesystem::path& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
  }

  std::filesystem::path folder_;
};

// Because `report.pdf` and `report (1).pdf` are taken, the file goes to `report (2).pdf`; neither
// existing file is overwritten, and the source name is gone.
TEST_F(FreeName, TheFileTakesTheFirstFreeNameAndReplacesNothing) {
  write(folder_ / "report.pdf", "first");
  write(folder_ / "report (1).pdf", "second");
  write(folder_ / "downloaded", "new");
  const auto moved = move_to_free_name(folder_ / "downloaded", folder_, "report.pdf");
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(*moved, folder_ / "report (2).pdf");
  EXPECT_EQ(read(folder_ / "report.pdf"), "first");
  EXPECT_EQ(read(folder_ / "report (1).pdf"), "second");
  EXPECT_EQ(read(*moved), "new");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "downloaded"));
}

TEST_F(FreeName, AFolderThatCannotBeWrittenIsAnError) {
  write(folder_ / "downloaded", "new");
  // When the target folder is missing, the error names it and the downloaded file stays where it
  // was.
  const auto moved = move_to_free_name(folder_ / "downloaded", folder_ / "missing", "report.pdf");
  ASSERT_FALSE(moved);
  EXPECT_NE(moved.error().find("missing"), std::string::npos) << moved.error();
  EXPECT_EQ(read(folder_ / "downloaded"), "new");
}

}  // namespace
}  // namespace zub::platform::gtk
