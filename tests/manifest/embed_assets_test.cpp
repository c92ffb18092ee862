// The generator run as the build runs it, on folders made here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

// Runs the built generator binary as a separate process on folders written into a fresh temporary
// folder, capturing its exit code and standard error.
class EmbedAssets : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(folder_ / "pages"); }

  // Writes in binary so the file holds exactly the given bytes, creating any parent folders first.
  void write(const fs::path& relative, const std::string& text) const {
    fs::create_directories((folder_ / "pages" / relative).parent_path());
    std::ofstream(folder_ / "pages" / relative, std::ios::binary) << text;
  }
  // Standard error goes to the file "err" in the folder, so each test can search the generator's
  // messages afterwards.
  int run(const fs::path& pages) const {
    const auto command = std::string(ZUB_EMBED_ASSETS) + " '" + pages.string() + "' '" +
                         output().string() + "' some_table 2>'" + (folder_ / "err").string() + "'";
    const int status = std::system(command.c_str());
    // -1 stands for a process that did not exit normally, for example one killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string read(const fs::path& file) const {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path output() const { return folder_ / "table.cpp"; }
  std::string errors() const { return read(folder_ / "err"); }

  zub::test_support::TempFolder temp_;
  // Declared after temp_, so temp_ is already constructed when this initializer reads its path.
  fs::path folder_ = temp_.path();
};

// A folder with assets but no index.html makes the generator exit with 1 and leaves no output
// file.
TEST_F(EmbedAssets, RefusesAFolderWithoutADocumentAndWritesNothing) {
  write("assets/app.js", "1");
  EXPECT_EQ(run(folder_ / "pages"), 1);
  EXPECT_NE(errors().find("has no index.html"), std::string::npos) << errors();
  EXPECT_FALSE(fs::exists(output()));
}

TEST_F(EmbedAssets, RefusesAMissingFolder) {
  EXPECT_EQ(run(folder_ / "absent"), 1);
  EXPECT_NE(errors().find("does not exist"), std::string::npos) << errors();
  EXPECT_FALSE(fs::exists(output()));
}

// Characters that need it are written as octal escapes of their bytes: '"' as \042, '\' as \134,
// and the two UTF-8 bytes 0xC3 0xA9 as \303\251.
TEST_F(EmbedAssets, WritesKeysAsCppLiteralsWhateverTheFileName) {
  write("index.html", "<p>");
  write("say \"hi\"\\.txt", "x");
  write("sub/caf\xc3\xa9.css", "y");
  ASSERT_EQ(run(folder_ / "pages"), 0) << errors();
  const auto source = read(output());
  EXPECT_NE(source.find(R"("/say \042hi\042\134.txt")"), std::string::npos) << source;
  EXPECT_NE(source.find(R"("/sub/caf\303\251.css")"), std::string::npos) << source;
  EXPECT_NE(source.find("AssetTable some_table()"), std::string::npos) << source;
  // After a successful run no ".partial" file is left beside the output.
  EXPECT_FALSE(fs::exists(output().string() + ".partial"));
}

}  // namespace
