#include "updates/update_task.hpp"

#include <cstdio>
#include <exception>
#include <string_view>

namespace zub::updates {
namespace {

constexpr std::string_view kMainWindow = "main";

// One write, so that a line is never torn by another thread's output. Error texts carry outside
// text (a manifest's addresses and keys): a control character in it shows as "\xNN", so that the
// line stays one line and no terminal acts on it.
void write_line(std::string_view line) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string text;
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0xf];
    } else {
      text += c;
    }
  }
  text += '\n';
  std::fputs(text.c_str(), stderr);
}

// A missing window and a failed question both count as out of sight.
bool main_window_visible(platform::Platform& app) {
  if (!app.has_window(kMainWindow)) return false;
  const auto visible = app.is_window_visible(kMainWindow);
  return visible && *visible;
}

// One look; a failure of any kind, thrown or returned, comes back as its text.
std::expected<void, std::string> guarded_look(platform::Platform& app,
                                              const runtime::Runtime& runtime,
                                              const UpdateSettings& settings, bool at_start,
                                              runtime::Clock::duration window_check) {
  try {
    return update_once(app, runtime, settings, at_start, window_check);
  } catch (const std::exception& failure) {
    return std::unexpected(failure.what());
  } catch (...) {
    return std::unexpected("the look failed in an unknown way");
  }
}

}  // namespace

std::expected<void, std::string> update_once(platform::Platform& app,
                                             const runtime::Runtime& runtime,
                                             const UpdateSettings& settings, bool at_start,
                                             runtime::Clock::duration window_check) {
  const auto updater = Updater::build(settings);
  if (!updater) return std::unexpected(updater.error());
  const auto update = updater->check();
  if (!update) return std::unexpected(update.error());
  if (!*update) return {};
  auto package = updater->download(**update);
  if (!package) return std::unexpected(package.error());

  if (!at_start) {
    while (main_window_visible(app)) {
      runtime.sleep(window_check);
      if (runtime.stopping()) return {};
    }
  }
  write_line("[zub] installing version " + (*update)->version.text());
  return updater->install(app, **update, std::move(*package));
}

void update_task(platform::Platform& app, const runtime::Runtime& runtime, UpdateSettings settings,
                 UpdateTimes times) {
  runtime.sleep(times.first_look);
  for (bool at_start = true; !runtime.stopping(); at_start = false) {
    if (const auto looked = guarded_look(app, runtime, settings, at_start, times.window_check);
        !looked) {
      write_line("[zub] couldn't check for a new version: " + looked.error());
    }
    runtime.sleep(times.between_looks);
  }
}

}  // namespace zub::updates
