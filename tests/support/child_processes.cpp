#include "support/child_processes.hpp"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/unique_fd.hpp"

namespace zub::test_support {
namespace {

// How long a killed process may take to end.
constexpr int kEndPatienceMs = 10'000;

// Made directly: Debian 12's <sys/pidfd.h> declares these without C linkage for C++.
int open_pidfd(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}
bool kill_through(int pidfd) {
  return syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0;
}

// Whether the process with the number runs and this process is its parent; a zombie has ended.
bool is_running_child(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // The name in parentheses may hold anything; after its last ")" come the state and the parent.
  const auto name_end = stat.rfind(')');
  if (name_end == std::string::npos) return false;
  std::istringstream rest(stat.substr(name_end + 1));
  char state = 0;
  pid_t parent = 0;
  return rest >> state >> parent && parent == getpid() && state != 'Z';
}

std::vector<pid_t> running_children() {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    if (is_running_child(pid)) found.push_back(pid);
  }
  return found;
}

}  // namespace

bool end_child_processes() {
  bool all_ended = true;
  for (const pid_t pid : running_children()) {
    // Held by a pidfd, the signal and the wait are for this very process even once its number
    // is free again; checked after opening, it is still the child that was found.
    const runtime::UniqueFd process(open_pidfd(pid));
    if (process.get() < 0) continue;
    if (is_running_child(pid) && kill_through(process.get())) {
      pollfd ended{process.get(), POLLIN, 0};
      all_ended = poll(&ended, 1, kEndPatienceMs) == 1 && all_ended;
    }
  }
  return all_ended;
}

}  // namespace zub::test_support
