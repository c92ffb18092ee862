// The one shared state object of the app.
#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "platform/platform.hpp"
#include "runtime/runtime.hpp"
#include "runtime/wake.hpp"
#include "server/zub_client.hpp"
#include "shell/guarded.hpp"
#include "shell/shell_state.hpp"
#include "url/url.hpp"

namespace zub::shell {

// The label of the main window.
inline constexpr std::string_view kMain = "main";

// Everything but state and wake is fixed once built. Every section of state is short: it never
// waits for the network, a navigation, the cookie store or the tray (those go to the platform,
// which may wait for the event loop); a result of network work is written only after checking,
// under the lock, that what the work started from still holds.
struct Shell {
  Shell(platform::Platform& app, runtime::Runtime& tasks, std::string hub_url,
        std::string hub_domain, zub::server::HttpClient hub_client,
        std::filesystem::path saved_path, url::Url home, zub::server::ZubClient client,
        ShellState state)
      : app(app),
        hub_url(std::move(hub_url)),
        hub_domain(std::move(hub_domain)),
        hub_client(std::move(hub_client)),
        saved_path(std::move(saved_path)),
        home(std::move(home)),
        client(std::move(client)),
        state(std::move(state)),
        tasks(tasks) {}

  // The application handle.
  platform::Platform& app;
  // The hub's base URL (an origin's text) and the domain of its return hosts.
  const std::string hub_url;
  const std::string hub_domain;
  const zub::server::HttpClient hub_client;
  // Where the pairing file lies.
  const std::filesystem::path saved_path;
  // The app's own pages: their origin, with the path "/".
  const url::Url home;
  const zub::server::ZubClient client;
  Guarded<ShellState> state;
  // Wakes the search loop.
  runtime::Wake wake;
  // The task runtime every task of the app runs on.
  runtime::Runtime& tasks;
  // The Zubs whose hub task runs: a hub page that hands the window to a return URL again and
  // again starts one task for it, not one for each time.
  Guarded<std::set<std::string>> hub_tasks{std::set<std::string>{}};
};

// True when the URL is of the origin of home: the same scheme, host and port, where no port
// counts as the scheme's default (the parser drops a written default port).
bool is_home_origin(const Shell& shell, const url::Url& url);

// Shows the app's own page in the main window unless it already shows a page of that origin.
void show_home(Shell& shell);

}  // namespace zub::shell
