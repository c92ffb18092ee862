/*
 * Builds and runs the desktop shell on GTK 3 and WebKitGTK. Builder records the services and
 * handlers that are wanted. build picks the renderer, marks the calling thread as the loop thread,
 * claims the single instance when asked, and opens the display. GtkApp owns the windows, the tray
 * icons, the one shared web context and the window-state file. Its public methods reach that state
 * on the loop thread through call_on_loop, wait_on_loop or post. The shell ends the process
 * through end_process: after clean_up when the loop can run it, or through finish_off_loop when
 * the loop does not answer.
 */
#include "platform/gtk/app.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>
#include <variant>

#include "platform/gtk/asset_scheme.hpp"
#include "platform/gtk/cookies.hpp"
#include "platform/gtk/desktop_services.hpp"
#include "platform/gtk/downloads.hpp"
#include "platform/gtk/icon.hpp"
#include "platform/gtk/library_log.hpp"
#include "platform/gtk/loop.hpp"
#include "platform/gtk/single_instance.hpp"
#include "platform/gtk/tray.hpp"
#include "platform/gtk/web_config.hpp"
#include "platform/gtk/web_window.hpp"
#include "platform/gtk/window_state.hpp"
#include "platform/start_failure.hpp"
#include "runtime/exit_folders.hpp"
#include "runtime/log.hpp"

namespace zub::platform::gtk {
namespace {

// How long an exit asked for off the loop waits for the loop to carry it out.
constexpr auto kExitPatience = std::chrono::seconds(3);

// Ends the process at once: tasks may be waiting for the loop, and nothing of theirs needs
// finishing but their folders, which go first. WebKit's helper processes end when this one does.
[[noreturn]] void end_process(int code) {
  // The folders are removed first because _Exit runs no atexit handlers or static destructors, so
  // nothing else would remove them.
  runtime::remove_exit_folders();
  std::fflush(nullptr);
  std::_Exit(code);
}

std::string missing_window(std::string_view label) {
  return "there is no window labelled " + std::string(label);
}

std::filesystem::path data_folder_of(const manifest::Config& config) {
  // Does not check the identifier: data_folder refuses an empty one, but the window-state path and
  // the web context call this directly.
  return std::filesystem::path(g_get_user_data_dir()) / config.identifier;
}

class GtkApp final : public App {
 public:
  GtkApp(manifest::AppContext context, Builder::Services services, Builder::Handlers handlers,
         Renderer renderer)
      : context_(std::move(context)),
        services_(std::move(services)),
        handlers_(std::move(handlers)),
        renderer_(std::move(renderer)),
        on_command_([this](CommandCall& call) {
          // A command that the app's handler does not take, or any command when no handler was
          // set, gives false.
          return handlers_.on_command && handlers_.on_command(*this, call);
        }) {
    // Only with the window_state service is there a state file; otherwise states_ stays empty and
    // the windows get a null states pointer.
    if (services_.window_state) {
      states_.emplace(data_folder_of(context_.config) / ".window-state.json");
    }
  }

  // Opens the display; every window gets the manifest's icon.
  Done start_gtk() {
    // gtk_init_check returns false instead of aborting when no display can be opened, which lets
    // build report the failure.
    if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");
    if (context_.default_window_icon) {
      if (const auto icon = pixbuf_of(*context_.default_window_icon)) {
        gtk_window_set_default_icon(icon.get());
      }
    }
    return {};
  }

  // The app keeps the listener for its whole life; clean_up and finish_off_loop let it go so that
  // a new start does not find it.
  void attach(std::unique_ptr<SingleInstance> instance) { instance_ = std::move(instance); }

  // Later launches, handed over by the single-instance service.
  void second_instance(Launch launch) {
    if (services_.on_second_instance) {
      services_.on_second_instance(*this, launch.arguments, launch.working_directory);
    }
  }

  [[noreturn]] void run() override {
    // A session's end (log-out, kill), Ctrl+C and a closed terminal end the app as Quit does.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      // g_unix_signal_add attaches to the default main context, so the handler runs on the loop
      // thread once the loop below is running.
      g_unix_signal_add(signal, on_end_signal, this);
    }
    // This is posted before the loop exists, so setup runs as one of the loop's first jobs. A
    // setup error ends the process with kStartFailureExit and no clean-up.
    post([this] {
      if (!handlers_.on_setup) return;
      const auto done = handlers_.on_setup(*this);
      if (!done) {
        std::fprintf(stderr, "Zub could not set up: %s\n", done.error().c_str());
        end_process(kStartFailureExit);
      }
    });
    const std::unique_ptr<GMainLoop, decltype(&g_main_loop_unref)> loop(
        g_main_loop_new(nullptr, FALSE), g_main_loop_unref);
    // Nothing quits the loop: the process ends through exit(), from within it.
    g_main_loop_run(loop.get());
    end_process(0);
  }

  // Windows.
  bool has_window(std::string_view label) override {
    // The lambda's result is returned here, so the label, captured by reference, is used before
    // this call ends.
    return call_on_loop([&] { return find(label) != nullptr; });
  }
  Done show_window(std::string_view label) override {
    return on_window(label,
                     [](WebWindow& window) { gtk_widget_show(GTK_WIDGET(window.window())); });
  }
  Done unminimize_window(std::string_view label) override {
    return on_window(label, [](WebWindow& window) { gtk_window_deiconify(window.window()); });
  }
  Done focus_window(std::string_view label) override {
    return on_window(label, [](WebWindow& window) { gtk_window_present(window.window()); });
  }
  Done hide_window(std::string_view label) override {
    return on_window(label, [](WebWindow& window) { window.hide(); });
  }
  std::expected<bool, std::string> is_window_visible(std::string_view label) override {
    return call_on_loop([&]() -> std::expected<bool, std::string> {
      const auto* window = find(label);
      if (!window) return std::unexpected(missing_window(label));
      return gtk_widget_get_visible(GTK_WIDGET(window->window())) != FALSE;
    });
  }
  std::expected<std::string, std::string> window_url(std::string_view label) override {
    return call_on_loop([&]() -> std::expected<std::string, std::string> {
      const auto* window = find(label);
      if (!window) return std::unexpected(missing_window(label));
      const char* uri = webkit_web_view_get_uri(window->view());
      // WebKit gives null or an empty string when no page has been loaded; both count as no page.
      if (!uri || !*uri) return std::unexpected("the window shows no page yet");
      return std::string(uri);
    });
  }
  Done navigate(std::string_view label, const url::Url& url) override {
    const std::string text = url.serialize();
    return on_window(label, [&](WebWindow& window) { window.navigate(text); });
  }

  // Cookies.
  std::expected<std::vector<Cookie>, std::string> cookies(std::string_view label,
                                                          std::string_view url) override {
    // Reading the cookies waits on the loop for WebKit's asynchronous answer, so a call from the
    // loop thread would wait on itself. It is refused instead.
    if (on_loop_thread()) return std::unexpected("cookies are read off the event loop only");
    return wait_on_loop<CookiesAnswer>([&](auto done) {
      WebKitCookieManager* manager = cookie_manager(label);
      // wait_on_loop hands done to the work. The missing-window path answers through done right
      // away instead of returning a value.
      if (!manager) return done(std::unexpected(missing_window(label)));
      read_cookies(manager, std::string(url), std::move(done));
    });
  }
  Done set_cookie(std::string_view label, const Cookie& cookie) override {
    if (on_loop_thread()) return std::unexpected("cookies are set off the event loop only");
    return wait_on_loop<Done>([&](auto done) {
      WebKitCookieManager* manager = cookie_manager(label);
      if (!manager) return done(std::unexpected(missing_window(label)));
      add_cookie(manager, cookie, std::move(done));
    });
  }
  Done delete_cookie(std::string_view label, const Cookie& cookie) override {
    // The deletion is posted and not awaited, so this returns success even when the window is
    // missing. The label and the cookie are copied because the caller's copies may be gone by the
    // time the job runs.
    post([this, label = std::string(label), cookie] {
      if (WebKitCookieManager* manager = cookie_manager(label)) gtk::delete_cookie(manager, cookie);
    });
    return {};
  }

  // Tray, notifications, opener.
  Done set_tray_tooltip(std::string_view icon_id, std::string_view text) override {
    return call_on_loop([&]() -> Done {
      const auto tray = trays_.find(icon_id);
      if (tray == trays_.end())
        return std::unexpected("there is no tray icon " + std::string(icon_id));
      tray->second->set_tooltip(text);
      return {};
    });
  }
  Done notify(std::string_view title, std::string_view body) override {
    if (!services_.notifications) return std::unexpected("the notification service is not added");
    return call_on_loop(
        [&] { return send_notification(context_.config.product_name, title, body); });
  }
  Done open_outside(std::string_view url) override {
    if (!services_.opener) return std::unexpected("the opener service is not added");
    return call_on_loop([&] { return open_with_system(url, renderer_.variables); });
  }

  void post(std::move_only_function<void()> work) override { gtk::post(std::move(work)); }

  void clean_up_before_exit() override {
    // On the loop thread clean_up runs directly; from any other thread the call waits for the loop
    // to run it. exiting_ keeps it to a single run.
    if (on_loop_thread()) return clean_up();
    call_on_loop([this] { clean_up(); });
  }

  void exit(int code) override {
    // On the loop thread finish never returns, so the post and the wait below happen only for
    // other threads.
    if (on_loop_thread()) finish(code);
    gtk::post([this, code] { finish(code); });
    // The loop gets kExitPatience (3 seconds) to run finish, which ends the process; reaching the
    // next line means the loop did not run it.
    std::this_thread::sleep_for(kExitPatience);
    // The loop did not get to it: clean up from here, with what the windows last recorded.
    finish_off_loop(code);
  }

  // What start-up needs.
  std::string_view home() const override { return kHome; }
  std::expected<std::filesystem::path, std::string> data_folder() const override {
    // Without an identifier, the data folder would be the user data directory itself, so it is
    // refused.
    if (context_.config.identifier.empty()) return std::unexpected("the app has no identifier");
    return data_folder_of(context_.config);
  }
  Done build_window(WindowOptions options) override {
    return call_on_loop([&]() -> Done {
      // The check and the emplace run in one job on the single loop thread, so two threads
      // building the same label cannot both succeed.
      if (find(options.label)) {
        return std::unexpected("a window labelled " + options.label + " exists already");
      }
      // The label is copied because options moves into WebWindow. related_view is looked up before
      // the new window is in the map, so a window is never related to itself.
      const std::string label = options.label;
      auto* related = related_view();
      windows_.emplace(label,
                       std::make_unique<WebWindow>(std::move(options), window_services(), related));
      return {};
    });
  }
  Done build_tray(TrayOptions options) override {
    return call_on_loop([&]() -> Done {
      if (trays_.contains(options.id))
        return std::unexpected("a tray icon " + options.id + " exists already");
      const std::string id = options.id;
      trays_.emplace(id, std::make_unique<Tray>(std::move(options)));
      return {};
    });
  }
  std::optional<manifest::IconImage> default_window_icon() const override {
    return context_.default_window_icon;
  }
  std::optional<nlohmann::json> service_settings(std::string_view service) const override {
    // The updater's settings are hidden unless the updater service was added, even when the
    // manifest has them; every other service's settings come straight from the manifest.
    if (service == "updater" && !services_.updater) return std::nullopt;
    const auto found = context_.config.service_settings.find(std::string(service));
    if (found == context_.config.service_settings.end()) return std::nullopt;
    return found->second;
  }
  std::string version() const override { return context_.config.version; }
  bool has_tray_host() override {
    return call_on_loop([this] {
      // True when any tray icon reports a host; with no tray icons it is false.
      return std::ranges::any_of(trays_, [](const auto& tray) { return tray.second->hosted(); });
    });
  }

 private:
  WebWindow* find(std::string_view label) {
    const auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second.get();
  }

  template <typename Work>
  Done on_window(std::string_view label, Work work) {
    // The missing-window error comes back without work being called; otherwise work runs on the
    // loop thread before this returns.
    return call_on_loop([&]() -> Done {
      auto* window = find(label);
      if (!window) return std::unexpected(missing_window(label));
      work(*window);
      return {};
    });
  }

  WebKitCookieManager* cookie_manager(std::string_view label) {
    const auto* window = find(label);
    if (!window) return nullptr;
    return webkit_website_data_manager_get_cookie_manager(
        webkit_web_view_get_website_data_manager(window->view()));
  }

  // The one web context of all windows: the app's own origin, and the web views' data and
  // cookies in the app's data folder. Made with the first window.
  WebKitWebContext* web_context() {
    // The context is built once, on the first window_services call, and reused for every later
    // window; downloads are watched on it from then on.
    if (web_context_) return web_context_.get();
    const auto data = data_folder_of(context_.config) / "webview";
    const auto cache =
        std::filesystem::path(g_get_user_cache_dir()) / context_.config.identifier / "webview";
    web_context_ = small_web_context(data, cache);
    register_asset_scheme(web_context_.get(), context_.page_assets,
                          context_.config.security_policy);
    downloads_ = std::make_unique<Downloads>(
        [this](WebKitWebView* view, std::string_view uri) {
          const auto window = std::ranges::find_if(
              windows_, [view](const auto& entry) { return entry.second->view() == view; });
          // A download goes ahead only when the view belongs to a window still in windows_ and
          // that window's download gestures take the URI.
          return window != windows_.end() && window->second->download_gestures().take(uri);
        },
        [this](std::string_view title, std::string_view body) {
          // A notification that fails or is refused, for example without the notifications
          // service, is only logged.
          if (const auto sent = notify(title, body); !sent) {
            runtime::log_line("cannot tell of a download: " + sent.error());
          }
        });
    downloads_->watch(web_context_.get());
    return web_context_.get();
  }

  // A later window shares the web process of a window that shows the app's own pages, never
  // that of a server's page.
  WebKitWebView* related_view() {
    for (const auto& [label, window] : windows_) {
      const char* uri = webkit_web_view_get_uri(window->view());
      // Windows are visited in label order, and the first one now showing an app page is chosen;
      // with none, the new window gets no related view.
      if (uri && is_app_page(kHome, uri)) return window->view();
    }
    return nullptr;
  }

  const WindowServices& window_services() {
    // The services are built with the first window and shared by all later ones, so the settings,
    // the context and the handlers are fixed from then on.
    if (!window_services_) {
      web_settings_ = small_web_settings(renderer_);
      // on_destroyed removes the window's entry, so find and the download check stop seeing a
      // window once it is destroyed.
      window_services_ = std::make_unique<WindowServices>(WindowServices{
          .web_context = web_context(),
          .settings = web_settings_.get(),
          .authority = context_.authority,
          .on_command = on_command_,
          .states = states_ ? &*states_ : nullptr,
          .on_event =
              [this](WindowEvent& event) {
                if (handlers_.on_window_event) handlers_.on_window_event(*this, event);
              },
          .on_destroyed = [this](const std::string& label) { windows_.erase(label); },
      });
    }
    return *window_services_;
  }

  static gboolean on_end_signal(gpointer self) {
    // exit runs on the loop thread here, so finish ends the process inside it and this return is
    // never reached.
    static_cast<GtkApp*>(self)->exit(0);
    return G_SOURCE_REMOVE;
  }

  // The shell's clean-up before the process ends: the window-state file; the tray icons and the
  // single-instance listener let go, so that a new start finds neither; the messages still
  // queued for the bus sent.
  void clean_up() {
    // exiting_ keeps clean-up to a single run across clean_up_before_exit, exit and
    // finish_off_loop, whichever thread gets there first.
    if (exiting_.exchange(true)) return;
    // The windows record into states_ before it is saved, so the file gets their latest state.
    for (auto& [label, window] : windows_) window->record_state();
    // The process ends now: a state file that cannot be written keeps its earlier content.
    if (states_) (void)states_->save();
    const bool had_trays = !trays_.empty();
    trays_.clear();
    instance_.reset();
    // The bus is flushed only when tray icons were let go, and only after they are gone.
    if (had_trays) flush_session_bus();
  }

  [[noreturn]] void finish(int code) {
    clean_up();
    end_process(code);
  }

  [[noreturn]] void finish_off_loop(int code) {
    // As in finish: the process ends either way. The loop, which owns the single-instance
    // listener, is stuck, but the socket can go from here.
    if (!exiting_.exchange(true)) {
      if (states_) (void)states_->save();
      if (instance_) instance_->remove_socket();
    }
    end_process(code);
  }

  manifest::AppContext context_;
  Builder::Services services_;
  Builder::Handlers handlers_;
  // How WebKit draws, chosen before anything else ran.
  Renderer renderer_;
  CommandHandler on_command_;
  std::unique_ptr<SingleInstance> instance_;
  std::optional<WindowStates> states_;
  Object<WebKitWebContext> web_context_;
  // The web context's downloads.
  std::unique_ptr<Downloads> downloads_;
  Object<WebKitSettings> web_settings_;
  std::unique_ptr<WindowServices> window_services_;
  std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows_;
  std::map<std::string, std::unique_ptr<Tray>, std::less<>> trays_;
  // Atomic because clean_up and finish_off_loop can run on different threads.
  std::atomic<bool> exiting_{false};
};

}  // namespace

Builder& Builder::single_instance(SecondInstanceHandler on_second_instance) {
  // Each setter only records a choice. build moves both structs into the app, which leaves them
  // moved-from.
  services_.single_instance = true;
  services_.on_second_instance = std::move(on_second_instance);
  return *this;
}
Builder& Builder::window_state() {
  services_.window_state = true;
  return *this;
}
Builder& Builder::notifications() {
  services_.notifications = true;
  return *this;
}
Builder& Builder::opener() {
  services_.opener = true;
  return *this;
}
Builder& Builder::updater() {
  services_.updater = true;
  return *this;
}
Builder& Builder::command_handler(AppCommandHandler handler) {
  handlers_.on_command = std::move(handler);
  return *this;
}
Builder& Builder::setup(SetupHandler handler) {
  handlers_.on_setup = std::move(handler);
  return *this;
}
Builder& Builder::window_event_handler(WindowEventHandler handler) {
  handlers_.on_window_event = std::move(handler);
  return *this;
}

std::expected<std::unique_ptr<App>, std::string> Builder::build(manifest::AppContext context) {
  auto renderer = choose_renderer();
  send_library_warnings_to_debug_log();
  set_loop_thread();
  g_set_application_name(context.config.product_name.c_str());
  // The identifier and the flag are copied out because the context and services_ move into GtkApp
  // on the next line.
  const std::string identifier = context.config.identifier;
  const bool single_instance = services_.single_instance;
  auto app = std::make_unique<GtkApp>(std::move(context), std::move(services_),
                                      std::move(handlers_), std::move(renderer));
  if (single_instance) {
    const auto folder = std::filesystem::path(g_get_user_runtime_dir()) / identifier;
    auto claim = SingleInstance::claim(
        folder, SingleInstance::this_launch(),
        [app = app.get()](Launch launch) { app->second_instance(std::move(launch)); });
    if (!claim) return std::unexpected(claim.error());
    // A launch that was handed over to the running instance ends here with code 0, without opening
    // the display.
    if (std::holds_alternative<HandedOver>(*claim)) end_process(0);
    if (const auto* alone = std::get_if<NoSingleInstance>(&*claim)) {
      // When the claim gives NoSingleInstance, the app still starts and only logs the reason.
      runtime::log_line(alone->reason + ": starting without single-instance hand-over");
    } else {
      app->attach(std::get<std::unique_ptr<SingleInstance>>(std::move(*claim)));
    }
  }
  // The display is opened only after the single-instance claim, so a launch that is handed over
  // never opens it.
  if (auto started = app->start_gtk(); !started) return std::unexpected(started.error());
  return app;
}

}  // namespace zub::platform::gtk
