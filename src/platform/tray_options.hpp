// What the shell needs to build the tray icon with its menu.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "manifest/icons.hpp"

namespace zub::platform {

struct MenuItem {
  std::string id;
  std::string text;
};
struct MenuSeparator {};
using MenuEntry = std::variant<MenuItem, MenuSeparator>;

enum class MouseButton { Left, Middle, Right };

// A click on the icon, reported once the button is released.
struct TrayEvent {
  MouseButton button;
};

struct TrayOptions {
  std::string id;
  std::string tooltip;
  // Every item enabled, none with an accelerator.
  std::vector<MenuEntry> menu;
  // Whether the left button opens the menu as well as the right one.
  bool menu_on_left_click = false;
  // Called on the event-loop thread with the chosen item's id.
  std::function<void(std::string_view)> on_menu{};
  // Called on the event-loop thread for every click on the icon.
  std::function<void(const TrayEvent&)> on_event{};
  // None: the icon is built without an image.
  std::optional<manifest::IconImage> icon{};
};

}  // namespace zub::platform
