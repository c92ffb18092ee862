#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "support.hpp"
#include "updates/installer.hpp"
#include "updates/private_folder.hpp"
#include "updates/zip.hpp"

namespace zub::updates {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::ZipEntry;
using Type = ZipEntry::Type;

bool executable_by_owner_only(const fs::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 && (info.st_mode & 0777) == 0700;
}

std::vector<std::string> lines_of(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class UpdatePackage : public ::testing::Test {
 protected:
  // The folder the package unpacks into sits one level down, so that an escape is seen.
  UpdatePackage() { fs::create_directory(folder()); }
  fs::path folder() const { return temp_.path() / "install"; }
  fs::path marker() const { return temp_.path() / "ran"; }
  // What the recording installer wrote, once it has run or after a while.
  std::vector<std::string> installer_lines() const {
    for (int i = 0; i < 500 && !fs::exists(marker()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return lines_of(marker());
  }

  testing::TempFolder temp_;
};

TEST_F(UpdatePackage, AnInstallerIsWrittenAsItIs) {
  const Bytes script = testing::recording_installer(marker());
  const auto installer = write_installer(script, folder());
  ASSERT_TRUE(installer) << installer.error();
  EXPECT_EQ(installer->parent_path(), folder());
  EXPECT_EQ(testing::read_file(*installer), script);
  EXPECT_TRUE(executable_by_owner_only(*installer));

  const Bytes elf = testing::bytes_of(
      "\x7f"
      "ELF\x02\x01\x01 and the rest");
  testing::TempFolder other;
  EXPECT_TRUE(write_installer(elf, other.path()));
}

TEST_F(UpdatePackage, AZipGivesItsOneInstaller) {
  const Bytes zip = testing::make_zip({
      {"zub/", "", Type::Directory},
      {"zub/README", "Read me first."},
      {"zub/setup.sh", "#!/bin/sh\nexit 0\n"},
      {"zub/data/payload.bin",
       "\x7f"
       "EL but not quite"},
  });
  const auto installer = write_installer(zip, folder());
  ASSERT_TRUE(installer) << installer.error();
  EXPECT_EQ(*installer, folder() / "zub/setup.sh");
  EXPECT_TRUE(executable_by_owner_only(*installer));
  EXPECT_EQ(testing::read_file(folder() / "zub/data/payload.bin"),
            testing::bytes_of("\x7f"
                              "EL but not quite"));
}

TEST_F(UpdatePackage, RefusesWhatIsNotAnInstaller) {
  const struct {
    const char* what;
    Bytes package;
    const char* error;
  } cases[] = {
      {"an empty package", {}, "the package is not an installer"},
      {"a text file", testing::bytes_of("just words"), "the package is not an installer"},
      {"a zip without an installer",
       testing::make_zip({{"README", "no installer here"}, {"docs/", "", Type::Directory}}),
       "the package is not an installer"},
      {"an empty zip", testing::make_zip({}), "the package is not an installer"},
      {"a zip with two installers",
       testing::make_zip({{"a.sh", "#!/bin/sh\n"},
                          {"b",
                           "\x7f"
                           "ELF"}}),
       "the package holds more than one installer"},
      {"a broken zip", testing::bytes_of("PK\x03\x04 and nothing more"),
       "the package is not a readable zip"},
  };
  for (const auto& c : cases) {
    testing::TempFolder into;
    const auto installer = write_installer(c.package, into.path());
    ASSERT_FALSE(installer) << c.what;
    EXPECT_TRUE(installer.error().starts_with(c.error)) << c.what << ": " << installer.error();
  }
}

TEST_F(UpdatePackage, RefusesAZipWithAnEntryOutsideItsFolder) {
  const struct {
    const char* what;
    std::vector<ZipEntry> entries;
    const char* error;
  } cases[] = {
      {"a parent path",
       {{"setup.sh", "#!/bin/sh\n"}, {"../escaped", "#!/bin/sh\n"}},
       "the package holds an entry outside its folder: ../escaped"},
      {"a parent deeper down",
       {{"a/b/../../../escaped", "x"}},
       "the package holds an entry outside its folder: a/b/../../../escaped"},
      {"a parent directory",
       {{"../", "", Type::Directory}},
       "the package holds an entry outside its folder: ../"},
      {"an absolute path",
       {{"/tmp/escaped", "#!/bin/sh\n"}},
       "the package holds an entry outside its folder: /tmp/escaped"},
      {"a symbolic link",
       {{"link", "..", Type::Symlink}, {"link/escaped", "#!/bin/sh\n"}},
       "the package holds a link or special file: link"},
  };
  for (const auto& c : cases) {
    testing::TempFolder into;
    fs::create_directory(into.path() / "install");
    const auto installer = write_installer(testing::make_zip(c.entries), into.path() / "install");
    ASSERT_FALSE(installer) << c.what;
    EXPECT_EQ(installer.error(), c.error) << c.what;
    EXPECT_FALSE(fs::exists(into.path() / "escaped")) << c.what;
    EXPECT_FALSE(fs::exists("/tmp/escaped")) << c.what;
  }
}

TEST_F(UpdatePackage, AnEntryNeverOverwritesAnother) {
  const auto installer = write_installer(
      testing::make_zip({{"setup.sh", "#!/bin/sh\n"}, {"setup.sh", "#!/bin/sh\nrm -rf ~\n"}}),
      folder());
  ASSERT_FALSE(installer);
  EXPECT_TRUE(installer.error().starts_with("cannot write")) << installer.error();
}

TEST_F(UpdatePackage, TheInstallerStartsPassiveInItsFolder) {
  const auto installer = write_installer(testing::recording_installer(marker()), folder());
  ASSERT_TRUE(installer) << installer.error();
  ASSERT_TRUE(start_installer(*installer));
  EXPECT_EQ(installer_lines(), (std::vector<std::string>{"--passive", folder().string()}));
}

// The working folder and TMPDIR of the process, put back when it goes.
class WorkingFolder {
 public:
  WorkingFolder(const fs::path& working, const char* tmpdir) : working_(fs::current_path()) {
    if (const char* old = ::getenv("TMPDIR")) tmpdir_ = old;
    fs::current_path(working);
    ::setenv("TMPDIR", tmpdir, 1);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  ~WorkingFolder() {
    fs::current_path(working_);
    if (tmpdir_) {
      ::setenv("TMPDIR", tmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  fs::path working_;
  std::optional<std::string> tmpdir_;
};

TEST_F(UpdatePackage, TheInstallerStartsFromATemporaryFolderGivenRelatively) {
  const WorkingFolder relative(temp_.path(), "install");
  auto private_folder = PrivateFolder::create();
  ASSERT_TRUE(private_folder) << private_folder.error();
  EXPECT_TRUE(private_folder->path().is_absolute()) << private_folder->path();
  const auto installer =
      write_installer(testing::recording_installer(marker()), private_folder->path());
  ASSERT_TRUE(installer) << installer.error();
  const auto started = start_installer(*installer);
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(installer_lines(),
            (std::vector<std::string>{"--passive", private_folder->path().string()}));
}

TEST_F(UpdatePackage, AnInstallerThatCannotStartIsAnError) {
  const auto installer = write_installer(testing::bytes_of("#!/no/such/shell\n"), folder());
  ASSERT_TRUE(installer) << installer.error();
  const auto started = start_installer(*installer);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "cannot start the installer: No such file or directory");
}

TEST(UpdateFolder, IsTheUsersOwnAndGoesAwayUnlessKept) {
  fs::path removed;
  {
    auto folder = PrivateFolder::create();
    ASSERT_TRUE(folder) << folder.error();
    removed = folder->path();
    struct stat info {};
    ASSERT_EQ(::stat(removed.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    testing::write_file(removed / "file", testing::bytes_of("x"));
  }
  EXPECT_FALSE(fs::exists(removed));

  fs::path kept;
  {
    auto folder = PrivateFolder::create();
    ASSERT_TRUE(folder) << folder.error();
    kept = folder->path();
    folder->keep();
  }
  EXPECT_TRUE(fs::is_directory(kept));
  fs::remove_all(kept);
}

}  // namespace
}  // namespace zub::updates
