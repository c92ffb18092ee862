#include "platform/gtk/library_log.hpp"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <regex>
#include <string>
#include <system_error>
#include <thread>

namespace zub::platform::gtk {
namespace {

constexpr auto kLowered = G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO;

GLogWriterOutput write_as_debug(GLogLevelFlags level, const GLogField* fields, gsize count,
                                gpointer data) {
  if (level & kLowered) {
    level = static_cast<GLogLevelFlags>((level & ~kLowered) | G_LOG_LEVEL_DEBUG);
  }
  return g_log_writer_default(level, fields, count, data);
}

// A line GLib's default writer wrote in a helper process for a warning, a message, a note or a
// debug line, such as "(process:42): libsoup-WARNING **: 10:00:00.000: Can't open ...".
bool is_library_note(const std::string& line) {
  static const std::regex note(
      R"(^(\*\* )?\([^()]*:[0-9]+\): ([^ ]+-)?(WARNING \*\*|Message|INFO|DEBUG): )");
  return std::regex_search(line, note);
}

void write_all(int fd, std::string text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;  // the stream is gone; nobody is left to tell
    done += static_cast<std::size_t>(wrote);
  }
}

// Runs for the process's whole life: the helpers keep the pipe open until they end.
void forward_helper_output(int pipe, int standard_error) {
  std::string pending;
  char buffer[4096];
  while (true) {
    const ssize_t got = read(pipe, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(got));
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (is_library_note(line)) {
        g_log_structured("zub", G_LOG_LEVEL_DEBUG, "MESSAGE", "%s", line.c_str());
      } else {
        write_all(standard_error, line + '\n');
      }
    }
  }
  if (!pending.empty()) write_all(standard_error, pending);
  close(pipe);
}

std::unexpected<std::string> failed(const char* what) {
  return std::unexpected(std::string(what) + ": " + std::system_category().message(errno));
}

}  // namespace

Done send_library_warnings_to_debug_log() {
  g_log_set_writer_func(write_as_debug, nullptr, nullptr);

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return failed("cannot make a pipe");
  const int standard_error = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  std::FILE* own = standard_error < 0 ? nullptr : fdopen(standard_error, "w");
  if (!own) {
    const auto error = failed("cannot keep the standard error stream");
    if (standard_error >= 0) close(standard_error);
    close(ends[0]);
    close(ends[1]);
    return error;
  }
  std::setvbuf(own, nullptr, _IONBF, 0);
  if (dup2(ends[1], STDERR_FILENO) < 0) {
    const auto error = failed("cannot hand the pipe to the helpers");
    std::fclose(own);
    close(ends[0]);
    close(ends[1]);
    return error;
  }
  close(ends[1]);
  // This process's own lines (start-up failures, "[zub] " lines, faults) go straight to the
  // stream, through stdio's stderr, which the GNU C library lets a program point elsewhere.
  stderr = own;
  std::thread(forward_helper_output, ends[0], standard_error).detach();
  return {};
}

}  // namespace zub::platform::gtk
