/*
 * Tests how a downloaded update becomes an installer and how it is started. write_installer takes
 * the downloaded file and a folder: a script or ELF file is written as an owner-only executable,
 * while a zip is unpacked under the folder's "unpacked" and its one installer is chosen at the top
 * or at the top of its one folder. Refusals cover packages that are not installers, entries that
 * would land outside the folder, links, duplicate entries and a full disk. start_installer runs
 * the installer with --passive from its own folder, and recording_installer proves this by writing
 * its arguments and working folder to a marker file. PrivateFolder tests cover owner-only modes,
 * removal unless kept, removal at exit, and the sweep of stale folders.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "runtime/exit_folders.hpp"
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

// True only when stat succeeds and the permission bits are exactly 0700.
bool executable_by_owner_only(const fs::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 && (info.st_mode & 0777) == 0700;
}

// Lines without their newlines; empty when the file cannot be opened.
std::vector<std::string> lines_of(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The package as a download leaves it: a file in the folder that is to hold the installer.
fs::path downloaded(const Bytes& package, const fs::path& folder) {
  // Named "download" in the same folder the installer is to go into, as the fixture and the cases
  // expect.
  const auto file = folder / "download";
  testing::write_file(file, package);
  return file;
}

class UpdatePackage : public ::testing::Test {
 protected:
  // The folder the package unpacks into sits one level down, so that an escape is seen.
  UpdatePackage() { fs::create_directory(folder()); }
  // Created in the fixture's constructor, below temp_, so temp_ itself can show anything that
  // escaped.
  fs::path folder() const { return temp_.path() / "install"; }
  std::expected<fs::path, std::string> installer_of(const Bytes& package) const {
    return write_installer(downloaded(package, folder()), folder());
  }
  fs::path marker() const { return temp_.path() / "ran"; }
  // What the recording installer wrote, once it has run or after a while.
  std::vector<std::string> installer_lines() const {
    // Polls for up to 500 × 10 ms, about five seconds, because start_installer returns while the
    // installer is still running; the marker only appears through the installer's rename, so it is
    // read whole.
    for (int i = 0; i < 500 && !fs::exists(marker()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return lines_of(marker());
  }

  testing::TempFolder temp_;
};

// A script package comes back byte for byte, next to the download, executable by its owner only.
TEST_F(UpdatePackage, AnInstallerIsWrittenAsItIs) {
  const Bytes script = testing::recording_installer(marker());
  const auto installer = installer_of(script);
  ASSERT_TRUE(installer) << installer.error();
  EXPECT_EQ(installer->parent_path(), folder());
  EXPECT_EQ(testing::read_file(*installer), script);
  EXPECT_TRUE(executable_by_owner_only(*installer));

  // The ELF magic followed by arbitrary bytes is enough to count as an installer.
  const Bytes elf = testing::bytes_of(
      "\x7f"
      "ELF\x02\x01\x01 and the rest");
  // A folder of its own, so this download does not replace the one in folder().
  testing::TempFolder other;
  EXPECT_TRUE(write_installer(downloaded(elf, other.path()), other.path()));
}

// Only setup.sh counts as the installer: README is text, and payload.bin starts with an incomplete
// ELF magic and sits further down, yet it is still unpacked next to the installer.
TEST_F(UpdatePackage, AZipGivesItsOneInstaller) {
  const Bytes zip = testing::make_zip({
      {"zub/", "", Type::Directory},
      {"zub/README", "Read me first."},
      {"zub/setup.sh", "#!/bin/sh\nexit 0\n"},
      {"zub/data/payload.bin",
       "\x7f"
       "EL but not quite"},
  });
  const auto installer = installer_of(zip);
  ASSERT_TRUE(installer) << installer.error();
  EXPECT_EQ(*installer, folder() / "unpacked/zub/setup.sh");
  EXPECT_TRUE(executable_by_owner_only(*installer));
  EXPECT_EQ(testing::read_file(folder() / "unpacked/zub/data/payload.bin"),
            testing::bytes_of("\x7f"
                              "EL but not quite"));
}

// A Linux package as it is made: the installer at the top, the program it installs and its
// library in folders below, real ELF files all.
TEST_F(UpdatePackage, AZipCarriesItsProgramAndLibrariesBelowTheInstaller) {
  // Real ELF files: the system's true program and the shared library whose path the build
  // supplies.
  const Bytes program = testing::read_file("/usr/bin/true");
  const Bytes library = testing::read_file(ZUB_TEST_SHARED_LIBRARY);
  // Records its first argument, runs the unpacked program through a path relative to its working
  // folder, and compares the library, then writes the marker through a .part file and a rename.
  const std::string installer_script =
      "#!/bin/sh\n{ echo \"$1\"; ./bin/zub && echo 'the program runs';"
      " cmp -s lib/libzub.so.1 '" ZUB_TEST_SHARED_LIBRARY
      "' && echo 'the library is there'; } > '" +
      marker().string() + ".part' && mv '" + marker().string() + ".part' '" + marker().string() +
      "'\n";
  const Bytes zip = testing::make_zip({
      {"install.sh", installer_script},
      {"bin/", "", Type::Directory},
      {"bin/zub", std::string(program.begin(), program.end())},
      {"lib/libzub.so.1", std::string(library.begin(), library.end())},
      {"share/zub/README", "Zub for the desktop.", Type::File, 0644},
  });
  const auto installer = installer_of(zip);
  ASSERT_TRUE(installer) << installer.error();
  // bin/zub and lib/libzub.so.1 are ELF files too, but they sit below the top, so install.sh is
  // the one installer.
  EXPECT_EQ(*installer, folder() / "unpacked/install.sh");
  EXPECT_EQ(testing::read_file(folder() / "unpacked/bin/zub"), program);
  // Unpacked files lose their group and other bits: the program becomes 0700, and the README,
  // stored as 0644, becomes 0600.
  EXPECT_TRUE(executable_by_owner_only(folder() / "unpacked/bin/zub"));
  struct stat readme {};
  ASSERT_EQ(::stat((folder() / "unpacked/share/zub/README").c_str(), &readme), 0);
  EXPECT_EQ(readme.st_mode & 0777, 0600u);
  // The program is found through ./bin/zub only if the installer starts in the unpacked folder.
  ASSERT_TRUE(start_installer(*installer));
  EXPECT_EQ(installer_lines(),
            (std::vector<std::string>{"--passive", "the program runs", "the library is there"}));
}

// Entries named with a leading "./" count as at the top, and the installer's path comes back
// without the "./".
TEST_F(UpdatePackage, TheInstallerIsAtTheTopOfTheZipOrOfItsOneFolder) {
  const struct {
    const char* what;
    std::vector<ZipEntry> entries;
    const char* installer;
  } cases[] = {
      {"at the top, the program below",
       {{"zub/zub",
         "\x7f"
         "ELF"},
        {"setup.sh", "#!/bin/sh\n"}},
       "setup.sh"},
      {"in the one folder at the top, the program below it",
       {{"zub-0.2.0/install.sh", "#!/bin/sh\n"},
        {"zub-0.2.0/bin/zub",
         "\x7f"
         "ELF"},
        {"zub-0.2.0/lib/libzub.so",
         "\x7f"
         "ELF"}},
       "zub-0.2.0/install.sh"},
      {"at the top as \"./\", the program below",
       {{"./install.sh", "#!/bin/sh\n"},
        {"bin/zub",
         "\x7f"
         "ELF"}},
       "install.sh"},
      {"in the one folder as \"./\", the program below it",
       {{"./zub-0.2.0/install.sh", "#!/bin/sh\n"},
        {"./zub-0.2.0/bin/zub",
         "\x7f"
         "ELF"}},
       "zub-0.2.0/install.sh"},
  };
  // A fresh folder for each case, so downloads and unpacked trees never mix.
  for (const auto& c : cases) {
    testing::TempFolder into;
    const auto installer =
        write_installer(downloaded(testing::make_zip(c.entries), into.path()), into.path());
    ASSERT_TRUE(installer) << c.what << ": " << installer.error();
    EXPECT_EQ(*installer, into.path() / "unpacked" / c.installer) << c.what;
  }
}

// Only the start of each message is checked, because the text after it varies.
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
      {"a zip with two installers as near the top",
       testing::make_zip({{"zub/install.sh", "#!/bin/sh\n"},
                          {"zub/zub",
                           "\x7f"
                           "ELF"},
                          {"zub/lib/libzub.so",
                           "\x7f"
                           "ELF"}}),
       "the package holds more than one installer"},
      {"a zip whose only executable is below the top of its one folder",
       testing::make_zip({{"zub/bin/install.sh", "#!/bin/sh\n"}, {"zub/README", "Read me."}}),
       "the package is not an installer"},
      {"a zip with an executable in each of two folders",
       testing::make_zip({{"a/install.sh", "#!/bin/sh\n"}, {"b/install.sh", "#!/bin/sh\n"}}),
       "the package is not an installer"},
      {"a zip with a file at the top and the executable in a folder",
       testing::make_zip({{"README", "Read me."}, {"zub/install.sh", "#!/bin/sh\n"}}),
       "the package is not an installer"},
      {"a broken zip", testing::bytes_of("PK\x03\x04 and nothing more"),
       "the package is not a readable zip"},
  };
  // Each case gets its own folder for the same reason as above.
  for (const auto& c : cases) {
    testing::TempFolder into;
    const auto installer = write_installer(downloaded(c.package, into.path()), into.path());
    ASSERT_FALSE(installer) << c.what;
    EXPECT_TRUE(installer.error().starts_with(c.error)) << c.what << ": " << installer.error();
  }
}

// The link is refused by its own name, before "link/escaped" could be written through it.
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
  // As in the fixture, the zip unpacks a level below the folder, so an escape would land in a
  // place that can be checked.
  for (const auto& c : cases) {
    testing::TempFolder into;
    // The zip unpacks a level below the folder: an escape lands in either.
    const auto folder = into.path() / "install";
    fs::create_directory(folder);
    const auto installer =
        write_installer(downloaded(testing::make_zip(c.entries), folder), folder);
    ASSERT_FALSE(installer) << c.what;
    EXPECT_EQ(installer.error(), c.error) << c.what;
    // Each place an escaped entry could land is checked: the outer folder, the install folder and
    // /tmp.
    EXPECT_FALSE(fs::exists(into.path() / "escaped")) << c.what;
    EXPECT_FALSE(fs::exists(folder / "escaped")) << c.what;
    EXPECT_FALSE(fs::exists("/tmp/escaped")) << c.what;
  }
}

// The second "setup.sh" entry must fail with "cannot write" and must not replace the first.
TEST_F(UpdatePackage, AnEntryNeverOverwritesAnother) {
  const auto installer = installer_of(
      testing::make_zip({{"setup.sh", "#!/bin/sh\n"}, {"setup.sh", "#!/bin/sh\nrm -rf ~\n"}}));
  ASSERT_FALSE(installer);
  EXPECT_TRUE(installer.error().starts_with("cannot write")) << installer.error();
}

// Runs the work in a child process that has a file system of a few pages mounted on folder, in
// a mount namespace of its own, and gives back the text the work returns; nothing when this
// machine lets the child have no such namespace.
std::optional<std::string> on_a_small_disk(const fs::path& folder,
                                           const std::function<std::string()>& work) {
  // Exit code the child uses when it cannot get its namespace or mounts, so the parent returns
  // nothing and the test skips.
  constexpr int kNoNamespace = 77;
  int pipe[2];
  if (::pipe(pipe) != 0) return std::nullopt;
  // The child sets up the namespace and runs the work; its text comes back through the pipe.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    // Writes the whole text to a /proc file in a single write; false when the open or the write
    // falls short.
    const auto write_text = [](const char* file, const std::string& text) {
      const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
      const bool written =
          fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      if (fd >= 0) ::close(fd);
      return written;
    };
    // Read before unshare, because inside a new user namespace with no maps the ids read as the
    // overflow id.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // Root needs only a new mount namespace. Other users first make a user namespace, deny
    // setgroups, which an unprivileged gid_map write needs, and then map themselves to root inside
    // it.
    const bool entered =
        uid == 0 ? ::unshare(CLONE_NEWNS) == 0
                 : ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
                       write_text("/proc/self/setgroups", "deny") &&
                       write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                       write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    // Making every mount private keeps the tmpfs from spreading to the parent's namespace; the
    // tmpfs of 64 KiB then covers folder for this child only.
    if (!entered || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
      ::_exit(kNoNamespace);
    }
    // The work's files land on the tmpfs, which goes away with the child.
    const std::string text = work();
    const bool sent =
        ::write(pipe[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipe[1]);
  std::string text;
  char buffer[4096];
  // The parent closed its write end first, so read reaches end of file once the child has exited.
  for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  ::close(pipe[0]);
  int status = 0;
  // A failed fork leaves child negative, and that also counts as a lost child.
  if (child < 0 || ::waitpid(child, &status, 0) != child) return "the child was lost";
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed";
  return text;
}

// A 1 MiB payload cannot fit on the 64 KiB disk, so unpacking must fail with a message that names
// the unpacked folder.
TEST_F(UpdatePackage, AFullDiskIsNamedWithItsFolder) {
  // The package waits outside; the zip unpacks into a folder on a disk too small for it.
  const auto package = temp_.path() / "download";
  testing::write_file(package, testing::make_zip({{"install.sh", "#!/bin/sh\n"},
                                                  {"data/payload", std::string(1 << 20, 'x')}}));
  // The child returns the error message, or a text that shows the zip unpacked in full.
  const auto error = on_a_small_disk(folder(), [&] {
    const auto installer = write_installer(package, folder());
    return installer ? std::string("unpacked in full") : installer.error();
  });
  if (!error) GTEST_SKIP() << "this machine allows no mount namespace";
  EXPECT_EQ(*error, "the disk that holds " + (folder() / "unpacked").string() + " is full");
}

// The recording installer writes its one argument, then its working folder, which must be folder()
// where the installer lies.
TEST_F(UpdatePackage, TheInstallerStartsPassiveInItsFolder) {
  const auto installer = installer_of(testing::recording_installer(marker()));
  ASSERT_TRUE(installer) << installer.error();
  ASSERT_TRUE(start_installer(*installer));
  EXPECT_EQ(installer_lines(), (std::vector<std::string>{"--passive", folder().string()}));
}

// The working folder and TMPDIR of the process, put back when it goes.
class WorkingFolder {
 public:
  // Saves the working folder and any TMPDIR before changing them; the destructor puts both back
  // and unsets TMPDIR when there was none.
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

// TMPDIR is the relative "install", which resolves against the working folder to folder();
// PrivateFolder must still give an absolute path, which the installer then reports as its working
// folder.
TEST_F(UpdatePackage, TheInstallerStartsFromATemporaryFolderGivenRelatively) {
  const WorkingFolder relative(temp_.path(), "install");
  auto private_folder = PrivateFolder::create();
  ASSERT_TRUE(private_folder) << private_folder.error();
  EXPECT_TRUE(private_folder->path().is_absolute()) << private_folder->path();
  const auto installer =
      write_installer(downloaded(testing::recording_installer(marker()), private_folder->path()),
                      private_folder->path());
  ASSERT_TRUE(installer) << installer.error();
  const auto started = start_installer(*installer);
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(installer_lines(),
            (std::vector<std::string>{"--passive", private_folder->path().string()}));
}

// The shebang names a shell that does not exist, so starting the installer fails and the error
// carries the system's message.
TEST_F(UpdatePackage, AnInstallerThatCannotStartIsAnError) {
  const auto installer = installer_of(testing::bytes_of("#!/no/such/shell\n"));
  ASSERT_TRUE(installer) << installer.error();
  const auto started = start_installer(*installer);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "cannot start the installer: No such file or directory");
}

// A private folder is 0700 and goes with its contents when its object goes; after keep() it stays,
// and the test removes it itself.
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

// remove_exit_folders removes the downloading folder while its object still lives, and spares only
// the one marked with leave_at_exit.
TEST(UpdateFolder, GoesWithTheProcessUnlessAnInstallerStartsFromIt) {
  auto downloading = PrivateFolder::create();
  auto installing = PrivateFolder::create();
  ASSERT_TRUE(downloading && installing);
  testing::write_file(downloading->path() / "download", testing::bytes_of("half a package"));
  installing->leave_at_exit();

  // What the shell does as the process ends, with the download still under way.
  runtime::remove_exit_folders();
  EXPECT_FALSE(fs::exists(downloading->path()));
  EXPECT_TRUE(fs::is_directory(installing->path()));
}

// The file's modification time, hours ago; a link's own, not its target's.
void age(const fs::path& file, std::chrono::hours hours) {
  // Both the access and the modification time are set; AT_SYMLINK_NOFOLLOW changes a link's own
  // times rather than its target's.
  const auto then = std::chrono::system_clock::now() - hours;
  const timespec times[2] = {{.tv_sec = std::chrono::system_clock::to_time_t(then), .tv_nsec = 0},
                             {.tv_sec = std::chrono::system_clock::to_time_t(then), .tv_nsec = 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << file;
}

// remove_stale_folders works in TMPDIR, here a temporary folder; the test expects it to remove
// only the old "zub-update-" directory, and its link out without what that link points to.
TEST(UpdateFolder, OnlyThisUsersOldOnesAreSwept) {
  testing::TempFolder temporary;
  testing::TempFolder elsewhere;
  const WorkingFolder tmpdir(fs::current_path(), temporary.path().c_str());
  const auto& top = temporary.path();
  // The stale age in whole hours; the stale folder is one hour past it, the recent one an hour
  // short of it.
  const auto day = std::chrono::duration_cast<std::chrono::hours>(kStaleFolderAge);
  const auto one_hour = std::chrono::hours(1);

  // A folder an earlier run left, with a package in it and a link out of it.
  const auto stale = top / "zub-update-aB3dE9";
  fs::create_directory(stale);
  testing::write_file(stale / "download", testing::bytes_of("an old package"));
  testing::write_file(elsewhere.path() / "precious", testing::bytes_of("not the app's"));
  // A link inside the stale folder leads out; sweeping must remove the link and leave "precious"
  // behind it.
  fs::create_directory_symlink(elsewhere.path(), stale / "out");
  age(stale, day + one_hour);
  // Those that stay: one an installer may still be running from, one of another name, a link
  // by the name to an old folder, and, where a test may give a folder away, another user's.
  const auto recent = top / "zub-update-Fresh1";
  const auto other_name = top / "zub-updates";
  const auto link = top / "zub-update-Linked";
  const auto theirs = top / "zub-update-Theirs";
  fs::create_directory(recent);
  fs::create_directory(other_name);
  fs::create_directory_symlink(elsewhere.path(), link);
  fs::create_directory(theirs);
  age(recent, day - one_hour);
  // The link's target is aged too, so that a sweep following the link would find an old folder.
  for (const auto& old : {other_name, elsewhere.path(), link}) age(old, day * 30);
  // Handing the folder to another user works only with privilege; otherwise it stays young, and it
  // must be kept either way.
  if (::lchown(theirs.c_str(), ::geteuid() + 1, ::getegid()) == 0) age(theirs, day * 30);

  ASSERT_TRUE(remove_stale_folders());
  // symlink_status, so that a link left behind in the stale folder's place would still count as
  // existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(stale)));
  EXPECT_TRUE(fs::exists(elsewhere.path() / "precious"));
  for (const auto& kept : {recent, other_name, theirs}) {
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(kept))) << kept;
  }
  EXPECT_TRUE(fs::is_symlink(link));
}

}  // namespace
}  // namespace zub::updates
