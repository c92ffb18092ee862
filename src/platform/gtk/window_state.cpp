#include "platform/gtk/window_state.hpp"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace zub::platform::gtk {
namespace {

using Json = nlohmann::json;

std::optional<WindowState> state_of(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto integer = [&](const char* name) -> std::optional<int> {
    const auto found = entry.find(name);
    if (found == entry.end() || !found->is_number_integer()) return std::nullopt;
    const auto value = found->get<std::int64_t>();
    if (value < -1'000'000 || value > 1'000'000) return std::nullopt;
    return static_cast<int>(value);
  };
  const auto flag = [&](const char* name) -> std::optional<bool> {
    const auto found = entry.find(name);
    if (found == entry.end() || !found->is_boolean()) return std::nullopt;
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

WindowStates::WindowStates(std::filesystem::path file) : file_(std::move(file)) {
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  const auto json = Json::parse(text.str(), nullptr, false);
  if (!json.is_object()) return;
  for (const auto& [label, entry] : json.items()) {
    if (auto state = state_of(entry)) states_.emplace(label, *state);
  }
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
  auto fresh = file_;
  fresh += ".new";
  {
    std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
    out << json.dump(2) << '\n';
    if (!out.flush()) return std::unexpected("cannot write " + fresh.string());
  }
  std::filesystem::rename(fresh, file_, error);
  if (error) return std::unexpected(error.message());
  return {};
}

}  // namespace zub::platform::gtk
