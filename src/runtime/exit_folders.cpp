/*
 * Keeps a process-wide list of folders behind one mutex: remove_at_exit adds, forget_at_exit
 * drops, and remove_exit_folders deletes what remains and empties the list.
 */
#include "runtime/exit_folders.hpp"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <vector>

namespace zub::runtime {
namespace {

struct ExitFolders {
  std::mutex mutex;
  std::vector<std::filesystem::path> folders;
};

ExitFolders& exit_folders() {
  // Built on first call, with initialisation the language makes thread-safe.
  static ExitFolders registry;
  return registry;
}

}  // namespace

void remove_at_exit(const std::filesystem::path& folder) {
  auto& registry = exit_folders();
  const std::lock_guard lock(registry.mutex);
  registry.folders.push_back(folder);
}

void forget_at_exit(const std::filesystem::path& folder) {
  auto& registry = exit_folders();
  const std::lock_guard lock(registry.mutex);
  // Drops every equal entry, so one forget undoes repeated registrations.
  std::erase(registry.folders, folder);
}

void remove_exit_folders() {
  auto& registry = exit_folders();
  const std::lock_guard lock(registry.mutex);
  for (const auto& folder : registry.folders) {
    // The process ends next and has nowhere to report a folder that stays.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  // A later call finds nothing to remove.
  registry.folders.clear();
}

}  // namespace zub::runtime
