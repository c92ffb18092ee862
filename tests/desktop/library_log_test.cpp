/*
 * Death tests for `send_library_warnings_to_debug_log`. Each case sets or clears `G_DEBUG`, runs
 * in a child process, and checks both how the child ended and what reached standard error. C
 * library fault reports, criticals, and warnings made fatal still reach standard error; plain
 * warnings and messages leave it empty.
 */
#include "platform/gtk/library_log.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string_view>

namespace zub::platform::gtk {
namespace {

// A distinct exit code tells a child that ran to its end apart from one that a log call aborted.
constexpr int kEndedOnItsOwn = 3;

void log_and_end(GLogLevelFlags level, const char* text) {
  send_library_warnings_to_debug_log();
  g_log("Lib", level, "%s", text);
  std::exit(kEndedOnItsOwn);
}

struct Case {
  const char* what;
  const char* g_debug;  // the child's G_DEBUG, read by GLib as it loads
  void (*run)();
  std::function<bool(int)> ended;
  const char* standard_error;
};

// `abort()` and a fatal GLib log both end the child by a signal.
bool ended_by_a_signal(int status) {
  return WIFSIGNALED(status);
}

// Each case runs in a child process of its own, whose standard error the test reads.
TEST(LibraryLogDeathTest, StandardErrorHoldsFaultsAndLastWordsButNoNotes) {
  // The threadsafe style re-executes the test binary for each child, so GLib starts afresh and
  // reads the `G_DEBUG` set just before.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Case cases[] = {
      {"the C library's report of a heap fault: written to fd 2, then abort()", nullptr,
       [] {
         send_library_warnings_to_debug_log();
         // Written straight to file descriptor 2, bypassing GLib, as the C library does.
         constexpr std::string_view line = "free(): double free detected in tcache 2\n";
         (void)!write(STDERR_FILENO, line.data(), line.size());
         std::abort();
       },
       ended_by_a_signal, "free\\(\\): double free detected in tcache 2"},
      {"a warning made fatal by G_DEBUG", "fatal-warnings",
       [] { log_and_end(G_LOG_LEVEL_WARNING, "the cache index is corrupt"); }, ended_by_a_signal,
       "Lib-WARNING \\*\\*: .*the cache index is corrupt"},
      {"a structured warning made fatal by G_DEBUG", "fatal-warnings",
       [] {
         send_library_warnings_to_debug_log();
         // Exercises the structured logging path as well as `g_log`.
         g_log_structured("Lib", G_LOG_LEVEL_WARNING, "MESSAGE", "the cache index is corrupt");
         std::exit(kEndedOnItsOwn);
       },
       ended_by_a_signal, "Lib-WARNING \\*\\*: .*the cache index is corrupt"},
      {"a critical", nullptr, [] { log_and_end(G_LOG_LEVEL_CRITICAL, "a fault"); },
       ::testing::ExitedWithCode(kEndedOnItsOwn), "Lib-CRITICAL \\*\\*: .*a fault"},
      {"a warning", nullptr, [] { log_and_end(G_LOG_LEVEL_WARNING, "a note"); },
       ::testing::ExitedWithCode(kEndedOnItsOwn), "^$"},
      {"a message", nullptr, [] { log_and_end(G_LOG_LEVEL_MESSAGE, "a note"); },
       ::testing::ExitedWithCode(kEndedOnItsOwn), "^$"},
  };
  // The pattern `^$` requires standard error to stay empty.
  for (const auto& [what, g_debug, run, ended, standard_error] : cases) {
    SCOPED_TRACE(what);
    if (g_debug) {
      setenv("G_DEBUG", g_debug, 1);
    } else {
      unsetenv("G_DEBUG");
    }
    EXPECT_EXIT(run(), ended, standard_error);
  }
  // Cleared so that later tests in this process do not inherit the last case's setting.
  unsetenv("G_DEBUG");
}

}  // namespace
}  // namespace zub::platform::gtk
