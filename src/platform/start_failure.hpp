// How the process ends when the app cannot start.
#pragma once

namespace zub::platform {

// The exit code of a start that failed, after one line on the standard error stream.
inline constexpr int kStartFailureExit = 101;

}  // namespace zub::platform
