/*
 * Reads and writes the window-state record, a JSON object that maps each window label to its
 * position, size and three flags. read_window_states parses text under a byte cap and keeps only
 * labels that appear once and whose entries read cleanly. WindowStates loads its file once, at
 * construction. After that, get and put work on the in-memory map under a mutex. save copies the
 * map into JSON while holding the lock, writes it to a sibling ".new" file and renames that over
 * the original.
 */
#include "platform/gtk/window_state.hpp"

#include <fstream>

#include "json/strict_json.hpp"
#include "runtime/file_io.hpp"

namespace zub::platform::gtk {
namespace {

using json::Json;

// Far beyond any screen, and well inside an int.
constexpr std::int64_t kLargestCoordinate = 1'000'000;

// Yields a state only when all seven members read as the right kind and within range, and width
// and height are positive. Any single failure drops the whole entry rather than filling in
// defaults.
std::optional<WindowState> state_of(const Json& entry) {
  const auto integer = [&](const char* name) -> std::optional<int> {
    const Json* found = json::sole_member(entry, name);
    if (found == nullptr) return std::nullopt;
    // Each kind is read as itself, so that a large unsigned number cannot wrap to a small one.
    if (found->is_number_unsigned()) {
      const auto value = found->get<std::uint64_t>();
      // For example, 2'000'000 is over the cap and drops the entry; the cap keeps the cast to int
      // below in range.
      if (value > static_cast<std::uint64_t>(kLargestCoordinate)) return std::nullopt;
      return static_cast<int>(value);
    }
    if (!found->is_number_integer()) return std::nullopt;
    const auto value = found->get<std::int64_t>();
    // Negative coordinates pass down to -1'000'000, so only the size check below treats zero or
    // negative values as invalid.
    if (value < -kLargestCoordinate || value > kLargestCoordinate) return std::nullopt;
    return static_cast<int>(value);
  };
  const auto flag = [&](const char* name) -> std::optional<bool> {
    const Json* found = json::sole_member(entry, name);
    if (found == nullptr || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
  };
  const auto x = integer("x");
  const auto y = integer("y");
  const auto width = integer("width");
  const auto height = integer("height");
  const auto maximized = flag("maximized");
  const auto decorated = flag("decorated");
  const auto fullscreen = flag("fullscreen");
  if (!x || !y || !width || !height || !maximized || !decorated || !fullscreen) return std::nullopt;
  if (*width <= 0 || *height <= 0) return std::nullopt;
  return WindowState{*x, *y, *width, *height, *maximized, *decorated, *fullscreen};
}

}  // namespace

std::map<std::string, WindowState, std::less<>> read_window_states(std::string_view text) {
  std::map<std::string, WindowState, std::less<>> states;
  const auto document = json::read_occurrences(text, {.max_bytes = kMaxWindowStateFileBytes});
  // Text the reader rejects, or a top level that is not an object, gives an empty map rather than
  // an error.
  if (!document || !document->is_object()) return states;
  for (const auto& [label, occurrences] : document->items()) {
    if (occurrences.size() != 1) continue;  // a label given twice names no one state
    if (auto state = state_of(occurrences.front())) states.emplace(label, *state);
  }
  return states;
}

WindowStates::WindowStates(std::filesystem::path file) : file_(std::move(file)) {
  // One byte more than the reader takes, so that a longer file is refused rather than read cut
  // short. A file that cannot be read holds no record.
  const auto text = runtime::read_file(file_, kMaxWindowStateFileBytes + 1);
  if (text && *text) states_ = read_window_states(**text);
}

std::optional<WindowState> WindowStates::get(std::string_view label) const {
  std::scoped_lock lock(mutex_);
  const auto found = states_.find(label);
  if (found == states_.end()) return std::nullopt;
  return found->second;
}

void WindowStates::put(const std::string& label, const WindowState& state) {
  std::scoped_lock lock(mutex_);
  states_.insert_or_assign(label, state);
}

std::expected<void, std::string> WindowStates::save() const {
  auto json = Json::object();
  {
    // The lock covers only the copy into JSON, so the directory and file work below runs without
    // holding it.
    std::scoped_lock lock(mutex_);
    for (const auto& [label, state] : states_) {
      json[label] = {{"x", state.x},
                     {"y", state.y},
                     {"width", state.width},
                     {"height", state.height},
                     {"maximized", state.maximized},
                     {"decorated", state.decorated},
                     {"fullscreen", state.fullscreen}};
    }
  }
  std::error_code error;
  std::filesystem::create_directories(file_.parent_path(), error);
  if (error) return std::unexpected(error.message());
  // Writing beside the file and renaming means a failed write leaves the previous file as it was.
  auto fresh = file_;
  fresh += ".new";
  {
    std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
    out << json.dump(2) << '\n';
    // A failed flush returns before the rename, so partial output never replaces the file.
    if (!out.flush()) return std::unexpected("cannot write " + fresh.string());
  }
  std::filesystem::rename(fresh, file_, error);
  if (error) return std::unexpected(error.message());
  return {};
}

}  // namespace zub::platform::gtk
