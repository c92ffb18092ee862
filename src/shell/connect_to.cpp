#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "addresses/addresses.hpp"
#include "pairing/saved_zub.hpp"
#include "shell/loop.hpp"
#include "shell/sign_in_cookie.hpp"

namespace zub::shell {
namespace {

// A year, for a carried cookie whose original had no expiry date.
constexpr std::int64_t kCarriedMaxAge = 31'536'000;

bool is_saved(const ShellState& state, std::string_view address) {
  return state.zub &&
         std::ranges::find(state.zub->addresses, address) != state.zub->addresses.end();
}

// Sets, for the new address, a copy of the sign-in cookie held for the last one, so that the
// user stays signed in when the Zub is reached at another address.
void carry_sign_in(Shell& shell, const std::string& last, const std::string& address) {
  const auto held = sign_in_cookie(shell.app, kMain, last);
  if (!held) return;
  const auto url = url::Url::parse(address);
  if (!url || !url->host()) return;
  platform::Cookie carried{
      .name = std::string(kSignInCookie),
      .value = held->value,
      .domain = url->host()->serialize(),
      .path = "/",
      .secure = true,
      .http_only = true,
      .same_site = platform::SameSite::Strict,
      .partitioned = false,
      .expires = held->expires,
      .max_age = held->expires ? std::nullopt : std::optional(kCarriedMaxAge),
  };
  // Without the carried cookie the user signs in again at the new address; nothing is lost.
  (void)shell.app.set_cookie(kMain, carried);
}

// The address itself, or, when the window shows a page of a saved address, that page's path
// and query at the new address. The fragment is never carried.
url::Url target_of(Shell& shell, const std::string& address) {
  auto target = url::Url::parse(address);
  if (!target) throw std::logic_error("a proven address is a URL");
  const auto shown = shell.app.window_url(kMain);
  if (!shown) return *target;
  const auto page = url::Url::parse(*shown);
  if (!page) return *target;
  const auto page_origin = addresses::origin_of(*page);
  if (is_saved(*shell.state.lock(), page_origin)) target->set_path_and_query_of(*page);
  return *target;
}

}  // namespace

void connect_to(Shell& shell, const zub::server::Proven& proven) {
  if (!shell.app.has_window(kMain)) return;
  std::optional<std::string> last;
  {
    auto state = shell.state.lock();
    if (!state->zub || state->zub->key != proven.key) return;
    last = state->zub->last;
  }
  if (last && *last != proven.address) carry_sign_in(shell, *last, proven.address);
  const auto target = target_of(shell, proven.address);
  {
    auto state = shell.state.lock();
    if (!state->zub || state->zub->key != proven.key || !is_saved(*state, proven.address)) return;
    state->zub->last = proven.address;
    state->phase = Connected{proven.address};
    // An unsaved last address is found again by the next start's search.
    (void)pairing::save_zub(shell.saved_path, state->zub);
  }
  // A window that cannot navigate keeps its page; the next connection tries again.
  (void)shell.app.navigate(kMain, target);
}

}  // namespace zub::shell
