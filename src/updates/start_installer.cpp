/*
 * Launches the installer with posix_spawn and returns without waiting for it. Two wrappers
 * initialise and destroy the spawn attributes and file actions on every return path. The
 * attributes give the child a new session and an empty signal mask. The file actions reopen
 * standard input on /dev/null, change to the installer's folder and close every descriptor above
 * standard error. The child runs with its path as argv[0] and "--passive", in this process's
 * environment. Every nonzero code from a spawn call becomes a message through cannot_start.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <array>
#include <system_error>

#include "updates/installer.hpp"

// The child's environment is this process's environment, passed as environ.
extern char** environ;

namespace zub::updates {
namespace {

class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&value_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() { posix_spawnattr_destroy(&value_); }
  posix_spawnattr_t* get() { return &value_; }

 private:
  posix_spawnattr_t value_;
};

class SpawnFileActions {
 public:
  SpawnFileActions() { posix_spawn_file_actions_init(&value_); }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
  ~SpawnFileActions() { posix_spawn_file_actions_destroy(&value_); }
  posix_spawn_file_actions_t* get() { return &value_; }

 private:
  posix_spawn_file_actions_t value_;
};

std::string cannot_start(int error) {
  return "cannot start the installer: " + std::generic_category().message(error);
}

}  // namespace

std::expected<void, std::string> start_installer(const std::filesystem::path& installer) {
  // The installer outlives this process: it gets a session of its own and none of the
  // signals this thread happens to block.
  SpawnAttributes attributes;
  sigset_t no_signals;
  sigemptyset(&no_signals);
  if (const int error =
          posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
      error != 0) {
    return std::unexpected(cannot_start(error));
  }
  if (const int error = posix_spawnattr_setsigmask(attributes.get(), &no_signals); error != 0) {
    return std::unexpected(cannot_start(error));
  }

  SpawnFileActions actions;
  // All three actions are registered, left to right, before any code is checked; the first nonzero
  // code is reported.
  for (const int error : {
           posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0),
           posix_spawn_file_actions_addchdir_np(actions.get(), installer.parent_path().c_str()),
           posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1),
       }) {
    if (error != 0) return std::unexpected(cannot_start(error));
  }

  // argv needs mutable char pointers, so both arguments live in strings that outlast the spawn
  // call.
  std::string program = installer.string();
  std::string passive = "--passive";
  std::array<char*, 3> arguments{program.data(), passive.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn, unlike posix_spawnp, runs the given path as is, with no search of PATH.
  if (const int error = posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(),
                                    arguments.data(), environ);
      error != 0) {
    return std::unexpected(cannot_start(error));
  }
  return {};
}

}  // namespace zub::updates
