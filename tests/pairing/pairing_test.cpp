/*
 * Checks that the pairing file round-trips through save_zub and load_zub. load_zub gives an empty
 * optional for a missing file or the text null, and otherwise a SavedZub of key, addresses and
 * optional last address. It reads an object with those members in any order, or a three-element
 * array in the same order. Unknown members are skipped, and the file size and nesting depth are
 * bounded. save_zub writes a fixed layout to "zub.json.new" beside the target and then renames it
 * over the target, creating missing folders first. On any failure it returns an error prefixed
 * "Couldn't save Zub's addresses: " and leaves the previous file in place.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "pairing/saved_zub.hpp"
#include "support/temp_folder.hpp"

namespace zub::pairing {
namespace {

namespace fs = std::filesystem;

// A 43-character key of the accepted shape; loading does not check this shape, as the "not a key"
// case below shows.
const std::string kKey = std::string(42, 'A') + "E";

class PairingFile : public ::testing::Test {
 protected:
  fs::path path() const { return folder_ / "zub.json"; }
  // Writes raw text straight to the pairing path, so load_zub can be fed any bytes, including NUL.
  void write(const std::string& text) const { std::ofstream(path(), std::ios::binary) << text; }
  // Reads a file back whole in binary, so the exact bytes written by save_zub can be compared.
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // temp_ must stay declared before folder_: members are initialised in declaration order, and
  // folder_ reads the temporary folder's path.
  test_support::TempFolder temp_;
  fs::path folder_ = temp_.path();
};

TEST_F(PairingFile, MissingFileIsAFirstRun) {
  const auto loaded = load_zub(path());
  ASSERT_TRUE(loaded) << loaded.error();
  // Success holding an empty optional: a missing file means no pairing yet, not an error.
  EXPECT_FALSE(*loaded);
}

TEST_F(PairingFile, ReadsEveryAcceptedForm) {
  const SavedZub full{
      kKey, {"http://127.0.0.1:3790", "https://box.example"}, "https://box.example"};
  const SavedZub no_last{kKey, {"https://box.example"}, std::nullopt};
  const std::vector<std::pair<std::string, std::optional<SavedZub>>> cases = {
      {"null", std::nullopt},
      {" \r\n\tnull \n ", std::nullopt},
      {R"({"last":"https://box.example","addresses":["http://127.0.0.1:3790","https://box.example"],"key":")" +
           kKey + R"("})",
       full},
      {R"({"key":")" + kKey +
           R"(","extra":{"a":[1,2,{"key":3}]},"addresses":["https://box.example"],"more":null})",
       no_last},
      {R"({"key":")" + kKey + R"(","addresses":["https://box.example"],"last":null})", no_last},
      {R"([")" + kKey + R"(",["https://box.example"],null])", no_last},
      {R"({"key":"not a key","addresses":["box.example","box.example"],"last":"elsewhere"})",
       SavedZub{"not a key", {"box.example", "box.example"}, "elsewhere"}},
      {R"({"key":")" + kKey + R"(","addresses":[]})", SavedZub{kKey, {}, std::nullopt}},
      {R"({"k\u0065y":")" + kKey + R"(","addresses":[]})", SavedZub{kKey, {}, std::nullopt}},
      // Any value of another member is passed over, numbers beyond a double's range included.
      {R"({"key":")" + kKey + R"(","addresses":[],"extra":1e999})",
       SavedZub{kKey, {}, std::nullopt}},
      {R"({"key":")" + kKey + R"(","addresses":[],"extra":[-1e999,1e-999]})",
       SavedZub{kKey, {}, std::nullopt}},
      {R"({"key":")" + kKey + R"(","addresses":[],"x":123456789012345678901234567890})",
       SavedZub{kKey, {}, std::nullopt}},
      {R"({"key":")" + kKey + R"(","addresses":[],"x":1,"x":[2]})",
       SavedZub{kKey, {}, std::nullopt}},
  };
  // Each case overwrites the same file, so one load can never see a previous case's text.
  for (const auto& [text, expected] : cases) {
    write(text);
    const auto loaded = load_zub(path());
    ASSERT_TRUE(loaded) << text << ": " << loaded.error();
    EXPECT_EQ(*loaded, expected) << text;
  }
}

TEST_F(PairingFile, RefusesEverythingElse) {
  // Refused: a byte-order mark, any top-level value except null, an object or an array, form feed
  // and other text after the value, a missing or repeated key, addresses or last, a key name in
  // other case, values of the wrong type, and an array of other than three elements.
  const std::string refused[] = {
      "",
      " \n\t",
      "\xEF\xBB\xBFnull",
      "true",
      "\"null\"",
      "3",
      "null x",
      "null\n\f",
      "nullnull",
      R"({"addresses":[]})",
      R"({"key":")" + kKey + R"("})",
      R"({"key":")" + kKey + R"(","key":")" + kKey + R"(","addresses":[]})",
      R"({"key":")" + kKey + R"(","addresses":[],"addresses":[]})",
      R"({"key":")" + kKey + R"(","addresses":[],"last":null,"last":null})",
      R"({"Key":")" + kKey + R"(","addresses":[]})",
      R"({"key":5,"addresses":[]})",
      R"({"key":")" + kKey + R"(","addresses":"https://box.example"})",
      R"({"key":")" + kKey + R"(","addresses":[1]})",
      R"({"key":")" + kKey + R"(","addresses":[],"last":1})",
      R"([")" + kKey + R"(",[]])",
      R"([")" + kKey + R"(",[],null,null])",
      R"([")" + kKey + R"(",[],false])",
      R"({"key":")" + kKey + R"(","addresses":[]} {})",
      R"({"key":")" + kKey + R"(","addresses":[],})",
      // Only white space may follow the value; a NUL byte is not white space.
      std::string("null\0junk", 9),
      std::string("null\0", 5),
      R"({"key":")" + kKey + R"(","addresses":[]})" + std::string("\0garbage", 8),
      std::string("nu\0ll", 5),
      // Nesting beyond the bound, even in a member that is passed over.
      R"({"key":")" + kKey + R"(","addresses":[],"x":)" + std::string(5000, '[') +
          std::string(5000, ']') + "}",
  };
  for (const auto& text : refused) {
    write(text);
    const auto loaded = load_zub(path());
    EXPECT_FALSE(loaded) << '"' << text << '"';
  }
}

TEST_F(PairingFile, AFileLongerThanTheBoundIsRefusedAsTooLong) {
  // A pairing with a passed-over member whose string makes the file exactly so long.
  const std::string start =
      R"({"key":")" + kKey + R"(","addresses":["https://box.example"],"passed over":")";
  const auto file_of = [&](std::size_t size) {
    // start plus the filler plus the closing two bytes '"}' makes exactly size bytes; the smallest
    // case, start.size() + 2, leaves the passed-over string empty.
    return start + std::string(size - start.size() - 2, 'x') + "\"}";
  };
  const SavedZub zub{kKey, {"https://box.example"}, std::nullopt};
  // The bound itself still loads; one byte more is refused before parsing, with its own message.
  const std::pair<std::size_t, bool> cases[] = {
      {start.size() + 2, true},
      {kMaxPairingFileBytes, true},
      {kMaxPairingFileBytes + 1, false},
  };
  for (const auto& [size, read] : cases) {
    write(file_of(size));
    ASSERT_EQ(fs::file_size(path()), size);
    const auto loaded = load_zub(path());
    if (read) {
      ASSERT_TRUE(loaded) << size << ": " << loaded.error();
      EXPECT_EQ(*loaded, zub);
    } else {
      ASSERT_FALSE(loaded) << size;
      EXPECT_EQ(loaded.error(), path().string() + ": the text is longer than " +
                                    std::to_string(kMaxPairingFileBytes) + " bytes");
    }
  }
}

TEST_F(PairingFile, UnreadableFileIsAnErrorNotAFirstRun) {
  // A folder at the file's path makes reading fail; this is an error naming the file, never a
  // first run.
  fs::create_directories(path());  // a folder where the file should be
  const auto loaded = load_zub(path());
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.error().find("zub.json"), std::string::npos) << loaded.error();
}

TEST_F(PairingFile, WritesTheExactLayout) {
  // Layout: two-space indent, one address per line, an empty list written as [], and a missing
  // last written as null. A quote, a backslash and a newline are escaped, while non-ASCII UTF-8 is
  // written as is.
  const std::vector<std::pair<std::optional<SavedZub>, std::string>> cases = {
      {std::nullopt, "null"},
      {SavedZub{kKey, {"http://127.0.0.1:3790"}, std::nullopt},
       "{\n  \"key\": \"" + kKey +
           "\",\n  \"addresses\": [\n    \"http://127.0.0.1:3790\"\n  ],\n  \"last\": null\n}"},
      {SavedZub{kKey, {"http://127.0.0.1:3790", "https://box.example"}, "https://box.example"},
       "{\n  \"key\": \"" + kKey +
           "\",\n  \"addresses\": [\n    \"http://127.0.0.1:3790\",\n    \"https://box.example\"\n"
           "  ],\n  \"last\": \"https://box.example\"\n}"},
      {SavedZub{kKey, {}, std::nullopt},
       "{\n  \"key\": \"" + kKey + "\",\n  \"addresses\": [],\n  \"last\": null\n}"},
      {SavedZub{"a\"b\\c\n\u00e9", {}, std::nullopt},
       "{\n  \"key\": \"a\\\"b\\\\c\\n\u00e9\",\n  \"addresses\": [],\n  \"last\": null\n}"},
  };
  for (const auto& [zub, text] : cases) {
    // Each case also loads back equal, so the layout written is one that the reader accepts.
    ASSERT_TRUE(save_zub(path(), zub));
    EXPECT_EQ(read(path()), text);
    const auto loaded = load_zub(path());
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(*loaded, zub);
  }
}

TEST_F(PairingFile, CreatesMissingFoldersAtTheFirstSave) {
  const auto nested = folder_ / "a" / "b" / "zub.json";
  const SavedZub zub{kKey, {"https://box.example"}, std::nullopt};
  ASSERT_TRUE(save_zub(nested, zub));
  EXPECT_EQ(*load_zub(nested), zub);
  // After success, the temporary ".new" file has been renamed away and is not left beside the
  // target.
  EXPECT_FALSE(fs::exists(folder_ / "a" / "b" / "zub.json.new"));
}

TEST_F(PairingFile, FailedRenameLeavesTheTargetAndKeepsTheNewContentBeside) {
  // A folder in the way of the rename makes it fail for any user, root included.
  fs::create_directories(path() / "inside");
  const SavedZub new_zub{kKey, {"https://new.example"}, std::nullopt};
  const auto saved = save_zub(path(), new_zub);
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("Couldn't save Zub's addresses: ")) << saved.error();
  EXPECT_GT(saved.error().size(), std::string("Couldn't save Zub's addresses: ").size());
  EXPECT_TRUE(fs::is_directory(path() / "inside"));
  // The rename fails, so the target folder is untouched, but the new text stays in "zub.json.new"
  // exactly as pairing_text gives it.
  EXPECT_EQ(read(folder_ / "zub.json.new"), pairing_text(new_zub));
}

TEST_F(PairingFile, FailedWriteLeavesThePreviousPairing) {
  const SavedZub old_zub{kKey, {"https://old.example"}, std::nullopt};
  ASSERT_TRUE(save_zub(path(), old_zub));
  // Opening the temporary file fails before any rename is tried, so the old pairing survives
  // unchanged.
  fs::create_directories(folder_ / "zub.json.new");  // the temporary file cannot be opened
  const auto saved = save_zub(path(), SavedZub{kKey, {"https://new.example"}, std::nullopt});
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("Couldn't save Zub's addresses: ")) << saved.error();
  EXPECT_EQ(read(path()), pairing_text(old_zub));
}

TEST_F(PairingFile, TextThatIsNotUtf8IsReportedNotThrown) {
  const SavedZub good{kKey, {"https://box.example"}, std::nullopt};
  ASSERT_TRUE(save_zub(path(), good));
  for (const SavedZub& zub : {SavedZub{"k\xff", {}, std::nullopt},
                              SavedZub{kKey, {"https://box.example/\xc3"}, std::nullopt},
                              SavedZub{kKey, {}, "\xed\xa0\x80"}}) {
    const auto saved = save_zub(path(), zub);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().starts_with("Couldn't save Zub's addresses: ")) << saved.error();
    EXPECT_EQ(*load_zub(path()), good);
  }
}

TEST_F(PairingFile, FolderThatCannotBeCreatedIsReported) {
  write("not a folder");
  // The parent "folder" is an ordinary file, so creating the folders fails and is reported as a
  // failed save.
  const auto saved = save_zub(path() / "zub.json", std::nullopt);
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("Couldn't save Zub's addresses: ")) << saved.error();
}

}  // namespace
}  // namespace zub::pairing
