/*
 * Tests the main window's navigation policy. Each case puts the shell into one of five states by
 * setting its pairing, phase and hub_pending flag, then checks may_show and is_awaited_hub_return
 * directly and the effect of a user navigation: loaded in the window, handed to opened, dropped,
 * or starting a hub task. The hub is a silent address, so any hub task ends with the connection
 * failure message, which the HubTask case waits for; every other case checks that no hub failure
 * appeared.
 */
#include <gtest/gtest.h>

#include "harness.hpp"
#include "shell/navigation.hpp"

namespace zub::testing {
namespace {

// kA and kB are the paired addresses; only kA is ever set as connected.
const std::string kA = "https://a.example:8443";
const std::string kB = "https://b.example";
const std::string kKey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";

// PairedAtTheHub: a Zub was paired while a hub sign-in was at the hub, whose flag stays set.
enum class State { Idle, AtTheHub, Connected, Looking, PairedAtTheHub };

// What became of a navigation.
enum class Became { Loaded, Opened, Dropped, HubTask };

struct NavigationCase {
  State state;
  std::string url;
  Became became;
};

std::ostream& operator<<(std::ostream& out, const NavigationCase& c) {
  // The names are indexed by the State enum's order and must stay in step with it.
  constexpr const char* kStates[] = {"idle", "at-the-hub", "connected", "looking",
                                     "paired-at-the-hub"};
  return out << kStates[static_cast<int>(c.state)] << " " << c.url;
}

class Navigation : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(Navigation, FollowsThePolicy) {
  const auto& c = GetParam();
  // The hub does not answer, so a hub task that starts ends with the first failure message.
  const auto silent = silent_address();
  // The hub is reached as localhost on the silent address's port.
  const auto hub_url = "https://localhost:" + silent.substr(silent.rfind(':') + 1);
  // Looking is a paired shell whose phase is left as the harness made it, with the loop not
  // started.
  const bool paired =
      c.state == State::Connected || c.state == State::Looking || c.state == State::PairedAtTheHub;
  Harness harness({.zub = paired ? std::optional(testing::paired(kKey, {kA, kB})) : std::nullopt,
                   .main_url = "zub-app://localhost/start",
                   .hub_url = hub_url,
                   .hub_domain = "zubs.test"});
  {
    auto state = harness.shell->state.lock();
    if (c.state == State::Connected) state->phase = shell::Connected{kA};
    // The hub flag is on both for AtTheHub and for PairedAtTheHub.
    state->hub_pending = c.state == State::AtTheHub || c.state == State::PairedAtTheHub;
  }
  // "hub" in a case means the hub's sign-in page.
  const std::string url = c.url == "hub" ? hub_url + "/sign-in?next=%2F" : c.url;
  // The policy's answer without its effects: what the window may show, and what no frame may
  // request at all, which starts the hub task.
  EXPECT_EQ(shell::may_show(*harness.shell, *url::Url::parse(url)), c.became == Became::Loaded);
  EXPECT_EQ(shell::is_awaited_hub_return(*harness.shell, *url::Url::parse(url)),
            c.became == Became::HubTask);
  harness.platform.user_navigates("main", *url::Url::parse(url));

  const auto shown = harness.platform.shown_url("main");
  const auto opened = harness.platform.opened();
  switch (c.became) {
    case Became::Loaded:
      EXPECT_EQ(shown, url::Url::parse(url)->serialize());
      EXPECT_TRUE(opened.empty());
      break;
    case Became::Opened:
      EXPECT_EQ(shown, "zub-app://localhost/start");
      EXPECT_EQ(opened, std::vector<std::string>{url::Url::parse(url)->serialize()});
      break;
    case Became::Dropped:
      EXPECT_EQ(shown, "zub-app://localhost/start");
      EXPECT_TRUE(opened.empty());
      break;
    case Became::HubTask:
      EXPECT_EQ(shown, "zub-app://localhost/start");
      EXPECT_TRUE(opened.empty());
      EXPECT_TRUE(eventually([&] {
        return harness.view()["hub_failure"] ==
               "Couldn't reach your Zub account. Check the connection and try again.";
      }));
      break;
  }
  // Stopping the tasks waits for any task the navigation started; an empty hub_failure then shows
  // that no hub task ran.
  if (c.became != Became::HubTask) {
    harness.tasks.stop();  // any task the navigation started has ended
    EXPECT_EQ(harness.shell->state.lock()->hub_failure, std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Navigation,
    ::testing::Values(
        // The app's own pages, whatever the state.
        NavigationCase{State::Idle, "zub-app://localhost/other?x", Became::Loaded},
        NavigationCase{State::Connected, "zub-app://localhost/", Became::Loaded},
        // The connected Zub, and nothing else of it.
        NavigationCase{State::Connected, kA + "/inbox", Became::Loaded},
        NavigationCase{State::Connected, "HTTPS://A.EXAMPLE:8443/x", Became::Loaded},
        NavigationCase{State::Connected, kB + "/page", Became::Dropped},
        NavigationCase{State::Connected, "https://a.example/", Became::Opened},
        NavigationCase{State::Looking, kA + "/inbox", Became::Dropped},
        NavigationCase{State::Looking, "https://elsewhere.example/", Became::Opened},
        // Other schemes.
        NavigationCase{State::Idle, "mailto:someone@example.com", Became::Opened},
        NavigationCase{State::Idle, "file:///etc/passwd", Became::Dropped},
        NavigationCase{State::Idle, "ftp://files.example/x", Became::Dropped},
        NavigationCase{State::Idle, "javascript:alert(1)", Became::Dropped},
        // The hub's pages only while a sign-in is at the hub.
        NavigationCase{State::AtTheHub, "hub", Became::Loaded},
        NavigationCase{State::Idle, "hub", Became::Opened},
        NavigationCase{State::PairedAtTheHub, "hub", Became::Opened},
        // Hub return URLs.
        NavigationCase{State::AtTheHub, "https://z123456789.zubs.test/done?x=1#y", Became::HubTask},
        NavigationCase{State::AtTheHub, "https://Z0AB9CD8EF.ZUBS.TEST/", Became::HubTask},
        NavigationCase{State::AtTheHub, "https://z123456789.zubs.test:443/", Became::HubTask},
        NavigationCase{State::AtTheHub, "https://z123456789.zubs.test:8443/", Became::Opened},
        NavigationCase{State::AtTheHub, "http://z123456789.zubs.test/", Became::Opened},
        NavigationCase{State::AtTheHub, "https://z123456789.zubs.test./", Became::Opened},
        NavigationCase{State::AtTheHub, "https://z12345678.zubs.test/", Became::Opened},
        NavigationCase{State::AtTheHub, "https://z1234567890.zubs.test/", Became::Opened},
        NavigationCase{State::AtTheHub, "https://z1234-6789.zubs.test/", Became::Opened},
        NavigationCase{State::AtTheHub, "https://a123456789.zubs.test/", Became::Opened},
        NavigationCase{State::AtTheHub, "https://x.z123456789.zubs.test/", Became::Opened},
        NavigationCase{State::AtTheHub, "https://z123456789zubs.test/", Became::Opened},
        NavigationCase{State::Idle, "https://z123456789.zubs.test/", Became::Opened},
        NavigationCase{State::Connected, "https://z123456789.zubs.test/", Became::Opened},
        NavigationCase{State::PairedAtTheHub, "https://z123456789.zubs.test/", Became::Opened}));

// Even a page of the connected Zub is not opened in a new window; any other page is handed to
// opened as given.
TEST(NewWindow, IsNeverOpenedInTheApp) {
  Harness harness({.zub = paired(kKey, {kA, kB})});
  harness.shell->state.lock()->phase = shell::Connected{kA};
  shell::handle_new_window(*harness.shell, *url::Url::parse(kA + "/popup"));
  EXPECT_TRUE(harness.platform.opened().empty());
  shell::handle_new_window(*harness.shell, *url::Url::parse("https://help.example/a?b"));
  EXPECT_EQ(harness.platform.opened(), std::vector<std::string>{"https://help.example/a?b"});
}

}  // namespace
}  // namespace zub::testing
