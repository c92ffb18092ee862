// The single-instance service: a lock and a Unix socket in the user's runtime folder, so that it
// works with or without a session bus. The first instance holds the lock for its whole life and
// listens; a later launch finds the lock taken, hands its arguments and working directory over
// through the socket and ends. The first instance removes its socket when it lets go.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "runtime/unique_fd.hpp"

namespace zub::platform::gtk {

struct Launch {
  std::vector<std::string> arguments;
  std::string working_directory;

  friend bool operator==(const Launch&, const Launch&) = default;
};

// Called on the event-loop thread of the first instance for each later launch.
using LaunchHandler = std::function<void(Launch)>;

class SingleInstance;

// Another instance runs and has this launch now.
struct HandedOver {};

// The folder is not this user's alone, so whoever made it could hold the lock and take the
// launch: the process runs on its own, neither handing over nor listening.
struct NoSingleInstance {
  std::string reason;
};

// The guard, when this process is the first instance, or why it is not.
using Claim = std::variant<std::unique_ptr<SingleInstance>, HandedOver, NoSingleInstance>;

class SingleInstance {
 public:
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  // Stops taking launches, removes the socket and lets go of the lock.
  ~SingleInstance();

  // Removes the socket this instance listens on while the path still leads to it, never one that
  // another instance made there since. Safe from any thread: the process may end off the loop.
  void remove_socket() const;

  // This process's own launch: its arguments as the kernel keeps them, and its working
  // directory.
  static Launch this_launch();

  // The folder is made, private to the user, when missing. It is used only when it is a real
  // folder (not a link), owned by this user, with no access for group or others.
  [[nodiscard]] static std::expected<Claim, std::string> claim(const std::filesystem::path& folder,
                                                               const Launch& launch,
                                                               LaunchHandler handler);

 private:
  struct Listener;
  // The socket's file as the folder held it once it was bound.
  struct SocketFile {
    dev_t device;
    ino_t inode;
  };
  SingleInstance(int lock, runtime::UniqueFd folder, SocketFile socket,
                 std::unique_ptr<Listener> listener);

  int lock_;
  runtime::UniqueFd folder_;
  SocketFile socket_;
  std::unique_ptr<Listener> listener_;
};

}  // namespace zub::platform::gtk
