// The tray icon as a StatusNotifierItem on the session bus, with its menu served through
// dbusmenu. Without a StatusNotifierWatcher (or without a bus) the item waits unseen and
// registers once a watcher appears.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/tray_spec.hpp"

namespace zub::platform::gtk {

class Tray {
 public:
  // On the event-loop thread.
  explicit Tray(TraySpec spec);
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;
  ~Tray();

  const std::string& id() const;
  // Whether a StatusNotifierWatcher, the tray host's side of the protocol, is on the bus now.
  bool hosted() const;
  // On the event-loop thread.
  void set_tooltip(std::string_view text);

 private:
  struct Item;
  std::unique_ptr<Item> item_;
};

}  // namespace zub::platform::gtk
