// The single-instance service: a lock and a Unix socket in the user's runtime folder, so that it
// works with or without a session bus. The first instance holds the lock for its whole life and
// listens; a later launch finds the lock taken, hands its arguments and working directory over
// through the socket and ends.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zub::platform::gtk {

struct Launch {
  std::vector<std::string> arguments;
  std::string working_directory;

  friend bool operator==(const Launch&, const Launch&) = default;
};

// Called on the event-loop thread of the first instance for each later launch.
using LaunchHandler = std::function<void(Launch)>;

class SingleInstance {
 public:
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  ~SingleInstance();

  // This process's own launch: its arguments as the kernel keeps them, and its working
  // directory.
  static Launch this_launch();

  // The guard when this process is the first instance; none once the launch was handed over to
  // the running one. The folder is made, private to the user, when missing.
  [[nodiscard]] static std::expected<std::unique_ptr<SingleInstance>, std::string> claim(
      const std::filesystem::path& folder, const Launch& launch, LaunchHandler handler);

 private:
  struct Listener;
  SingleInstance(int lock, std::unique_ptr<Listener> listener);

  int lock_;
  std::unique_ptr<Listener> listener_;
};

}  // namespace zub::platform::gtk
