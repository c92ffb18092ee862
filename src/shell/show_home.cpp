#include "shell/shell.hpp"

namespace zub::shell {

bool is_home_origin(const Shell& shell, const url::Url& url) {
  return url.scheme() == shell.home.scheme() && url.host() == shell.home.host() &&
         url.port() == shell.home.port();
}

void show_home(Shell& shell) {
  if (!shell.app.has_window(kMain)) return;
  if (const auto shown = shell.app.window_url(kMain)) {
    const auto url = url::Url::parse(*shown);
    if (url && is_home_origin(shell, *url)) return;
  }
  // A window that cannot navigate keeps its page; the next phase change tries again.
  (void)shell.app.navigate(kMain, shell.home);
}

}  // namespace zub::shell
