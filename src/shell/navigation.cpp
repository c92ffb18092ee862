#include "shell/navigation.hpp"

#include <algorithm>

#include "addresses/addresses.hpp"
#include "shell/hub_sign_in.hpp"

namespace zub::shell {
namespace {

constexpr std::size_t kZubIdLength = 10;

bool is_id_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The hub id of a hub return URL: https, no port, a host of a 10-character label of a to z
// and 0 to 9 beginning with "z", then "." and the hub's domain, byte for byte.
std::optional<std::string> zub_id_of(const Shell& shell, const url::Url& url) {
  if (url.scheme() != "https" || url.port() || !url.host()) return std::nullopt;
  const std::string host = url.host()->serialize();
  const std::string suffix = "." + shell.hub_domain;
  if (!host.ends_with(suffix)) return std::nullopt;
  const std::string id = host.substr(0, host.size() - suffix.size());
  if (id.size() != kZubIdLength || id.front() != 'z' || !std::ranges::all_of(id, is_id_character)) {
    return std::nullopt;
  }
  return id;
}

// Hub tasks that run at once at most: a page cannot start a task for every id it makes up.
constexpr std::size_t kMaxHubTasks = 4;

// Whether a hub task for the Zub may start now; it is then counted as running.
bool starts_hub_task(Shell& shell, const std::string& zub_id) {
  auto running = shell.hub_tasks.lock();
  if (running->size() >= kMaxHubTasks) return false;
  return running->insert(zub_id).second;
}

// The hub's rules apply: a sign-in is at the hub and no Zub is paired.
bool awaits_hub(const ShellState& state) {
  return state.hub_pending && !state.zub;
}

bool is_connected_origin(const ShellState& state, const std::string& origin) {
  const auto* connected = std::get_if<Connected>(&state.phase);
  return connected && connected->address == origin;
}

}  // namespace

NavigationAnswer decide_navigation(const std::shared_ptr<Shell>& shell, const url::Url& url) {
  if (is_home_origin(*shell, url)) return NavigationAnswer::Allow;
  const auto state = shell->state.lock();
  const auto origin = addresses::origin_of(url);
  if (is_connected_origin(*state, origin)) return NavigationAnswer::Allow;
  if (!awaits_hub(*state)) return NavigationAnswer::OpenOutside;
  if (origin == shell->hub_url) return NavigationAnswer::Allow;
  if (auto zub_id = zub_id_of(*shell, url)) {
    if (starts_hub_task(*shell, *zub_id)) {
      shell->tasks.spawn([zub_id = std::move(*zub_id), url, shell]() mutable {
        finish_hub_sign_in(zub_id, std::move(url), shell);
        shell->hub_tasks.lock()->erase(zub_id);
      });
    }
    return NavigationAnswer::Refuse;
  }
  return NavigationAnswer::OpenOutside;
}

bool may_show(Shell& shell, const url::Url& url) {
  if (is_home_origin(shell, url)) return true;
  const auto state = shell.state.lock();
  const auto origin = addresses::origin_of(url);
  return is_connected_origin(*state, origin) || (awaits_hub(*state) && origin == shell.hub_url);
}

bool is_awaited_hub_return(Shell& shell, const url::Url& url) {
  return zub_id_of(shell, url) && awaits_hub(*shell.state.lock());
}

std::optional<url::Url> connected_page(Shell& shell) {
  const auto state = shell.state.lock();
  const auto* connected = std::get_if<Connected>(&state->phase);
  if (!connected) return std::nullopt;
  auto url = url::Url::parse(connected->address);
  if (!url) return std::nullopt;
  return std::move(*url);
}

bool handle_navigation(const std::shared_ptr<Shell>& shell, const url::Url& url) {
  switch (decide_navigation(shell, url)) {
    case NavigationAnswer::Allow:
      return true;
    case NavigationAnswer::OpenOutside:
      open_outside(*shell, url);
      return false;
    case NavigationAnswer::Refuse:
      return false;
  }
  return false;
}

void open_outside(Shell& shell, const url::Url& url) {
  {
    const auto state = shell.state.lock();
    // No page of the Zub is ever opened outside the app.
    if (state->zub && std::ranges::find(state->zub->addresses, addresses::origin_of(url)) !=
                          state->zub->addresses.end()) {
      return;
    }
  }
  const auto& scheme = url.scheme();
  if (scheme == "http" || scheme == "https" || scheme == "mailto") {
    // Nothing is shown for a link the system cannot open: the page stays as it is.
    (void)shell.app.open_outside(url.serialize());
  }
}

void handle_new_window(Shell& shell, const url::Url& url) {
  open_outside(shell, url);
}

}  // namespace zub::shell
