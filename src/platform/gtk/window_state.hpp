// The window-state service's record: each window's size, position, maximised state,
// decorations and full-screen state, by label, kept in ".window-state.json". Never visibility:
// a window is always shown when it is built.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zub::platform::gtk {

// Far above any real record (a few windows); a longer file is refused without being read
// whole.
inline constexpr std::size_t kMaxWindowStateFileBytes = 1024 * 1024;

struct WindowState {
  // The window's position and inner size while neither maximised nor full screen.
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;
  bool decorated = true;
  bool fullscreen = false;

  friend bool operator==(const WindowState&, const WindowState&) = default;
};

// The records of the file's text by label; an entry of the wrong shape, a number out of range
// or a label given twice is no record, and text that is not JSON, or is longer than
// kMaxWindowStateFileBytes, holds none.
std::map<std::string, WindowState, std::less<>> read_window_states(std::string_view text);

// Shared by the event loop, which records, and the exit, which may save from another thread.
class WindowStates {
 public:
  // Reads the file; a missing or unreadable file, or an entry of the wrong shape, is no record.
  explicit WindowStates(std::filesystem::path file);

  [[nodiscard]] std::optional<WindowState> get(std::string_view label) const;
  void put(const std::string& label, const WindowState& state);
  // Writes every record through a sibling ".new" file and a rename.
  [[nodiscard]] std::expected<void, std::string> save() const;

 private:
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::map<std::string, WindowState, std::less<>> states_;
};

}  // namespace zub::platform::gtk
