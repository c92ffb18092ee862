// What the main window may load: the app's own pages, the connected Zub, and the hub's pages
// while a hub sign-in is under way. Other links go to the system, except those to a saved
// address, which go nowhere.
#pragma once

#include <memory>
#include <optional>

#include "shell/shell.hpp"
#include "url/url.hpp"

namespace zub::shell {

enum class NavigationAnswer { Allow, OpenOutside, Refuse };

// The rules in order; a hub return URL starts the hub task and is refused.
NavigationAnswer decide_navigation(const std::shared_ptr<Shell>& shell, const url::Url& url);

// Whether the rules above allow the URL, with nothing else done: for a page that the main window
// got without a response to decide.
bool may_show(Shell& shell, const url::Url& url);

// Whether the URL is a hub return URL that the rules above take now: a hub sign-in is pending and
// no Zub is paired. No frame of the main window may request it, since its host would get the
// hub's cookies for their common parent domain.
bool is_awaited_hub_return(Shell& shell, const url::Url& url);

// The address the app is connected to, as a URL; none in any other phase. The main window goes
// back to it when it would otherwise stay on the app's own page, whose "connected" screen waits
// for the app to send the window there.
std::optional<url::Url> connected_page(Shell& shell);

// The main window's navigation handler: true lets the navigation proceed.
bool handle_navigation(const std::shared_ptr<Shell>& shell, const url::Url& url);

// Hands an http, https or mailto URL to the system's handler, unless it is of a saved address.
void open_outside(Shell& shell, const url::Url& url);

// The main window's new-window handler. The app never opens a window for a page: the URL goes
// to open_outside and the shell refuses the window.
void handle_new_window(Shell& shell, const url::Url& url);

}  // namespace zub::shell
