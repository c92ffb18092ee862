// What the shell needs to build a window with a web view, and the events it reports of one.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "url/url.hpp"

namespace zub::platform {

// Logical pixels.
struct Size {
  int width = 0;
  int height = 0;
};

// Asked of every navigation of the window's web view, before its request or, when the window
// cannot tell which frame navigates, at the main frame's response or failure: true lets it
// proceed.
using NavigationHandler = std::function<bool(const url::Url&)>;
// A question about a URL that has no effect.
using UrlCheck = std::function<bool(const url::Url&)>;
// Told of a page's request for a new window; the shell never opens one for a page.
using NewWindowHandler = std::function<void(const url::Url&)>;
// A page to go to now, or none.
using PageSource = std::function<std::optional<url::Url>()>;

struct WindowOptions {
  std::string label;
  // A page of the embedded assets, such as "index.html", served at the app's own origin.
  std::string page;
  std::string title;
  Size inner_size;
  Size min_inner_size;
  // Runs in the top frame of every page the window loads, before the page's own scripts.
  std::optional<std::string> init_script{};
  // None: every navigation proceeds.
  NavigationHandler on_navigation{};
  NewWindowHandler on_new_window{};
  // Asked of a navigation that the window would otherwise let go until its response, since it
  // cannot tell which frame navigates: true when no frame may request the URL at all, and the
  // navigation handler then decides it before its request.
  UrlCheck never_requested{};
  // Asked of each page the window commits to, since some come with no response to decide
  // (about:blank, for one): false replaces it with the window's own page. Also asked of an
  // origin that wants credentials, and of a page that its web process left.
  UrlCheck may_show{};
  // Asked when the window is to show its own page by itself, since a page it may not show gave
  // way or its web process ended, or when its own page comes in: the page to show instead (the
  // server the app is connected to), or none.
  PageSource page_instead_of_own{};
};

struct WindowEvent {
  enum class Kind { CloseRequested, Destroyed };

  std::string label;
  Kind kind;
  // Set by a handler of CloseRequested: the window stays.
  bool close_refused = false;

  void refuse_close() { close_refused = true; }
};

}  // namespace zub::platform
