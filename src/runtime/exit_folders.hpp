// Folders that go with the process when it ends: the work folders of tasks that the end does
// not wait for, such as a download in progress.
#pragma once

#include <filesystem>

namespace zub::runtime {

// The folder, with all it holds, is removed by remove_exit_folders until it is forgotten.
void remove_at_exit(const std::filesystem::path& folder);
void forget_at_exit(const std::filesystem::path& folder);

// Removes every folder named to remove_at_exit and not forgotten, without following links and
// without waiting for the tasks that write into them. Safe from any thread.
void remove_exit_folders();

}  // namespace zub::runtime
