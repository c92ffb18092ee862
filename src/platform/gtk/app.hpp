// The desktop shell on GTK 3 and WebKitGTK: a builder that takes the services and handlers, and
// the application it builds, which runs GTK's main loop on the process's first thread.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "manifest/app_context.hpp"
#include "platform/command_call.hpp"
#include "platform/desktop.hpp"

namespace zub::platform::gtk {

// On the event-loop thread of the running instance, for each later launch: its arguments and
// its working directory.
using SecondInstanceHandler =
    std::function<void(Desktop&, const std::vector<std::string>&, const std::string&)>;
// Takes the call over and gives true when it names one of the app's commands.
using AppCommandHandler = std::function<bool(Desktop&, CommandCall&)>;
// Runs once on the event-loop thread, before any window exists; an error ends the process.
using SetupHandler = std::function<Done(Desktop&)>;
using WindowEventHandler = std::function<void(Desktop&, WindowEvent&)>;

class App : public Desktop {
 public:
  // Runs setup once the loop is ready, then the loop; the process ends from there.
  [[noreturn]] virtual void run() = 0;
};

class Builder {
 public:
  // The services, each at most once.
  Builder& single_instance(SecondInstanceHandler on_second_instance);
  Builder& window_state();
  Builder& notifications();
  Builder& opener();
  Builder& updater();

  Builder& command_handler(AppCommandHandler handler);
  Builder& setup(SetupHandler handler);
  Builder& window_event_handler(WindowEventHandler handler);

  // With the single-instance service, a process that finds the app running hands its launch over
  // and ends here with exit code 0. Fails when the display cannot be opened or the
  // single-instance service cannot start.
  [[nodiscard]] std::expected<std::unique_ptr<App>, std::string> build(
      manifest::AppContext context);

  struct Services {
    SecondInstanceHandler on_second_instance;
    bool single_instance = false;
    bool window_state = false;
    bool notifications = false;
    bool opener = false;
    bool updater = false;
  };
  struct Handlers {
    AppCommandHandler on_command;
    SetupHandler on_setup;
    WindowEventHandler on_window_event;
  };

 private:
  Services services_;
  Handlers handlers_;
};

}  // namespace zub::platform::gtk
