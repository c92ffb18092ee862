/*
 * Runs a command found on PATH with posix_spawnp and sends its stdout and stderr to a fresh
 * temporary file. It waits for the command to end, then throws with the file's text unless the
 * command started and exited with 0. The log is removed either way.
 */
#include "support/run_program.hpp"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Passed to the child, so it gets the test's environment.
extern char** environ;

namespace zub::test_support {

void run_program(const std::vector<std::string>& command) {
  std::vector<char*> arguments;
  // argv needs char*; the strings in command outlive the spawn.
  for (const auto& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  std::string log = (std::filesystem::temp_directory_path() / "zub-test-tool-XXXXXX").string();
  // mkstemp fills in the XXXXXX of log, which is later read back by that name.
  const int log_fd = ::mkstemp(log.data());
  if (log_fd < 0) throw std::runtime_error("cannot make a log file");
  posix_spawn_file_actions_t output;
  posix_spawn_file_actions_init(&output);
  posix_spawn_file_actions_adddup2(&output, log_fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&output, log_fd, STDERR_FILENO);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, arguments[0], &output, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&output);
  ::close(log_fd);
  int status = 0;
  // Ending by a signal counts as a failure, the same as a non-zero exit.
  const bool ran = started == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                   WEXITSTATUS(status) == 0;
  std::ostringstream said;
  said << std::ifstream(log).rdbuf();
  std::filesystem::remove(log);
  if (!ran) throw std::runtime_error(command[0] + " failed: " + said.str());
}

}  // namespace zub::test_support
