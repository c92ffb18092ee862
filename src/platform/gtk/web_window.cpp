#include "platform/gtk/web_window.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gtk/asset_scheme.hpp"
#include "platform/gtk/credentials.hpp"
#include "platform/gtk/loop.hpp"
#include "platform/gtk/page_scripts.hpp"
#include "platform/gtk/web_process.hpp"

namespace zub::platform::gtk {
namespace {

// Runs the work now on the event-loop thread, else posts it there.
void on_loop(std::move_only_function<void()> work) {
  if (on_loop_thread()) {
    work();
  } else {
    post(std::move(work));
  }
}

// One page's call waiting for its answer; the answer may come from any thread.
class Responder : public std::enable_shared_from_this<Responder> {
 public:
  Responder(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(static_cast<JSCContext*>(g_object_ref(context))) {}
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder() {
    on_loop([reply = reply_, context = context_] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  void send(std::string answer) {
    on_loop([self = shared_from_this(), answer = std::move(answer)] {
      const auto value = adopt(jsc_value_new_string(self->context_, answer.c_str()));
      webkit_script_message_reply_return_value(self->reply_, value.get());
    });
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

void add_script(WebKitUserContentManager* content, const std::string& source, const char* world,
                WebKitUserContentInjectedFrames frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME) {
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source.c_str(), frames,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), frames,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// The page's message whole: a NUL within it stays there for the reader to refuse.
std::string message_text(JSCValue* value) {
  if (!jsc_value_is_string(value)) return {};
  const Bytes bytes(jsc_value_to_string_as_bytes(value));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return data ? std::string(data, size) : std::string();
}

// Whether some part of the rectangle lies on a monitor, so that a restored window can be seen.
bool on_a_monitor(const WindowState& state) {
  GdkDisplay* display = gdk_display_get_default();
  const GdkRectangle window{state.x, state.y, state.width, state.height};
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle monitor;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &monitor);
    if (gdk_rectangle_intersect(&window, &monitor, nullptr)) return true;
  }
  return false;
}

// WebKit's URIs may be NULL.
auto parse_uri(const char* uri) {
  return url::Url::parse(uri ? uri : "");
}

bool is_http(const url::Url& url) {
  return url.scheme() == "http" || url.scheme() == "https";
}

// What the frame script announces: a link followed or a form sent. History, reload and the like
// are never taken for such a navigation.
bool announceable(WebKitNavigationAction* action) {
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return true;
    default:
      return false;
  }
}

}  // namespace

WebWindow::WebWindow(WindowOptions options, const WindowServices& services, WebKitWebView* related)
    : options_(std::move(options)),
      services_(services),
      content_(adopt(webkit_user_content_manager_new())) {
  add_scripts();
  // A related view brings its web context, the one all windows share; WebKit takes no other
  // with it.
  gpointer view =
      related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
                             services_.settings, "user-content-manager", content_.get(), nullptr)
              : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", services_.web_context, "settings",
                             services_.settings, "user-content-manager", content_.get(), nullptr);
  view_ = adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
  g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_.get(), "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_.get(), "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_.get(), "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_.get(), "authenticate", G_CALLBACK(on_authenticate), this);
  g_signal_connect(view_.get(), "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   this);
  // The web process starts with the view; the page goes to it before the window is put
  // together, so that both proceed at once.
  load_own_page();

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, options_.title.c_str());
  GdkGeometry geometry{};
  geometry.min_width = options_.min_inner_size.width;
  geometry.min_height = options_.min_inner_size.height;
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_window_set_default_size(window_, options_.inner_size.width, options_.inner_size.height);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_.get()));
  restore_state();

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_configure), this);
  destroy_handler_ = g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

  gtk_widget_show_all(GTK_WIDGET(window_));
}

WebWindow::~WebWindow() {
  // Nothing of the web view may call back into this window any more.
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  g_signal_handlers_disconnect_by_data(content_.get(), this);
  if (!window_) return;
  g_signal_handler_disconnect(window_, destroy_handler_);
  gtk_widget_destroy(GTK_WIDGET(window_));
}

void WebWindow::add_scripts() {
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content_.get(), kBridgeHandler, kBridgeWorld);
  const std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
  g_signal_connect(content_.get(), signal.c_str(), G_CALLBACK(on_message), this);
  add_script(content_.get(), bridge_script(kAppScheme, kAppHost), kBridgeWorld);
  webkit_user_content_manager_register_script_message_handler_in_world(content_.get(),
                                                                       kFrameHandler, kFrameWorld);
  const std::string announced = std::string("script-message-received::") + kFrameHandler;
  g_signal_connect(content_.get(), announced.c_str(), G_CALLBACK(on_frame_navigation), this);
  add_script(content_.get(), frame_script(), kFrameWorld, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  add_script(content_.get(), page_shell_script(kAppScheme, kAppHost, options_.label), nullptr);
  if (options_.init_script) add_script(content_.get(), *options_.init_script, nullptr);
}

void WebWindow::restore_state() {
  if (!services_.states) return;
  auto state = services_.states->get(options_.label);
  if (!state) return;
  state->width = std::max(state->width, options_.min_inner_size.width);
  state->height = std::max(state->height, options_.min_inner_size.height);
  normal_ = *state;
  gtk_window_set_default_size(window_, state->width, state->height);
  if (on_a_monitor(*state)) gtk_window_move(window_, state->x, state->y);
  gtk_window_set_decorated(window_, state->decorated);
  if (state->maximized) gtk_window_maximize(window_);
  if (state->fullscreen) gtk_window_fullscreen(window_);
  services_.states->put(options_.label, *state);
}

void WebWindow::record_state() {
  if (!services_.states || !gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  const GdkWindowState flags = surface ? gdk_window_get_state(surface) : GdkWindowState{};
  normal_.maximized = (flags & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  normal_.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  normal_.decorated = gtk_window_get_decorated(window_) != FALSE;
  // The size and position to come back to are those of the window in its normal state.
  if (!normal_.maximized && !normal_.fullscreen && !(flags & GDK_WINDOW_STATE_ICONIFIED)) {
    gtk_window_get_position(window_, &normal_.x, &normal_.y);
    gtk_window_get_size(window_, &normal_.width, &normal_.height);
  }
  services_.states->put(options_.label, normal_);
}

void WebWindow::save_state() {
  if (!services_.states) return;
  record_state();
  // A state file that cannot be written keeps its earlier content; the window is not affected.
  (void)services_.states->save();
}

void WebWindow::hide() {
  save_state();
  gtk_widget_hide(GTK_WIDGET(window_));
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  WindowEvent event{self->options_.label, WindowEvent::Kind::CloseRequested};
  if (self->services_.on_event) self->services_.on_event(event);
  if (event.close_refused) return TRUE;
  self->save_state();
  return FALSE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  self->window_ = nullptr;
  WindowEvent event{self->options_.label, WindowEvent::Kind::Destroyed};
  if (self->services_.on_event) self->services_.on_event(event);
  // Last: the app drops this window.
  self->services_.on_destroyed(self->options_.label);
}

gboolean WebWindow::on_configure(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<WebWindow*>(data)->record_state();
  return FALSE;
}

bool WebWindow::allows(const char* uri) const {
  const auto url = parse_uri(uri);
  return url && options_.on_navigation(*url);
}

bool WebWindow::may_show(const char* uri) const {
  const auto url = parse_uri(uri);
  return url && options_.may_show && options_.may_show(*url);
}

// The navigation handler is about the pages the window shows, not about a page's frames, which
// the page's own security policy bounds. WebKitGTK does not say which frame a navigation is
// for, only whether a response is the main frame's page. So what the user asked for is decided
// before its request, and what a page or a frame does by itself when its response or its
// failure shows it to be the main frame's (decide_navigation says which is which), with no
// effect: only a user's gesture hands anything to the system. A page that comes with no
// response to decide is checked when the window commits to it.
gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    self->download_gestures_.responded(response);
    const char* uri =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    // The announced click's answer, whichever frame it went to: its gesture ends here.
    const bool asked_by_user = uri && self->announced_click_ == uri;
    self->announced_click_.clear();
    if (!self->options_.on_navigation ||
        !webkit_response_policy_decision_is_main_frame_main_resource(response)) {
      return FALSE;
    }
    if (self->may_show(uri)) {
      // The frames that announced anything belong to the page now leaving.
      self->frame_navigations_.clear();
      return FALSE;
    }
    // A user's click that a frame announced as its own turned out to be the main frame's: the
    // handler has it, as it has any other click.
    if (asked_by_user) (void)self->allows(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Ignored, so that WebKit does not go on to ask for the window through "create" as well.
    self->ask_for_window(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  self->download_gestures_.note(action);
  if (!self->options_.on_navigation) return FALSE;
  const Verdict verdict = self->decide_navigation(action, uri);
  if (verdict == Verdict::Proceed || (verdict == Verdict::AskHandler && self->allows(uri))) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  if (verdict == Verdict::EndPage) self->end_page();
  return TRUE;
}

WebWindow::Verdict WebWindow::decide_navigation(WebKitNavigationAction* action, const char* uri) {
  // An announced click is the user's until its answer or the next navigation, whichever comes
  // first: one that never got an answer must not lend its gesture to a later one.
  announced_click_.clear();
  const bool redirect = webkit_navigation_action_is_redirect(action);
  const bool gesture = webkit_navigation_action_is_user_gesture(action);
  // A redirect to another scheme is never the frame's to follow. WebKit would refuse it only after
  // the window has left its page; one to file: it never asks about, and its web process ends.
  if (const auto url = parse_uri(uri); redirect && !(url && is_http(*url))) return Verdict::Refuse;
  // Whatever frame asks for it.
  if (never_requested(uri)) return Verdict::AskHandler;
  // The app's own load is never the system's: it goes where the window may go now.
  if (is_own_load(action, uri)) return may_show(uri) ? Verdict::Proceed : Verdict::Refuse;
  // A page the window may no longer show (a sign-in ended, the connection moved) gets none of
  // its own navigations through: the app's own load that replaces it must win.
  if (!committed_.empty() && !may_show(committed_.c_str())) {
    // Even refused, the page's navigation stops the app's load under way, and would do so again
    // as often as the page navigates.
    return own_load_.empty() ? Verdict::Refuse : Verdict::EndPage;
  }
  // A redirect is the server's choice, never the user's, though it keeps the gesture of the
  // navigation it continues. WebKit moves the view's URI to the target of a main-frame redirect
  // before it asks; a frame's redirect leaves it alone, and is the frame's business.
  if (redirect) {
    if (!shows(uri)) return Verdict::Proceed;
    if (gesture) return Verdict::AskHandler;
    return may_show(uri) ? Verdict::Proceed : Verdict::Refuse;
  }
  // What a page or a frame does by itself: a script's navigation, a reload, a step in history,
  // a form sent or a link clicked by script. Its main-frame response is decided with no effect.
  if (!gesture) return Verdict::Proceed;
  // What the user asked for, unless the frame script announced it, just before it went, as a
  // sub-frame's link or form that stays in that frame. The page's own scripts cannot reach the
  // script's world, but they can make a frame of their own announce anything, so only http and
  // https announcements count, whose main-frame response is still decided.
  const char* method =
      webkit_uri_request_get_http_method(webkit_navigation_action_get_request(action));
  if (announceable(action) && frame_navigations_.take(method ? method : "GET", uri ? uri : "")) {
    announced_click_ = uri ? uri : "";
    return Verdict::Proceed;
  }
  return Verdict::AskHandler;
}

// A script's window.open asks here, with no policy decision before it.
GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  static_cast<const WebWindow*>(data)->ask_for_window(
      webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  return nullptr;
}

bool WebWindow::never_requested(const char* uri) const {
  const auto url = parse_uri(uri);
  return url && options_.never_requested && options_.never_requested(*url);
}

bool WebWindow::shows(const char* uri) const {
  const char* shown = webkit_web_view_get_uri(view_.get());
  return shown && uri && std::string_view(shown) == uri;
}

bool WebWindow::is_own_load(WebKitNavigationAction* action, const char* uri) const {
  const auto type = webkit_navigation_action_get_navigation_type(action);
  return !own_load_.empty() && uri && own_load_ == uri &&
         !webkit_navigation_action_is_user_gesture(action) &&
         (type == WEBKIT_NAVIGATION_TYPE_OTHER || type == WEBKIT_NAVIGATION_TYPE_RELOAD);
}

bool WebWindow::is_own_page(const char* uri) const {
  const auto url = parse_uri(uri);
  return url && url->scheme() == kAppScheme && url->host() && url->host()->serialize() == kAppHost;
}

void WebWindow::load(const std::string& uri) {
  own_load_ = uri;
  webkit_web_view_load_uri(view_.get(), uri.c_str());
}

void WebWindow::navigate(const std::string& uri) {
  // Where the app sends the window, the window may go back to by itself afresh.
  returns_ = ReturnBudget(kReturns, kReturnPeriod);
  load(uri);
}

bool WebWindow::go_to_page_instead_of_own() {
  const auto page = options_.page_instead_of_own ? options_.page_instead_of_own() : std::nullopt;
  if (!page) return false;
  const std::string uri = page->serialize();
  if (shows(uri.c_str())) return true;
  if (!returns_.take()) return false;
  load(uri);
  return true;
}

void WebWindow::leave_for_a_page_it_may_show() {
  if (!go_to_page_instead_of_own()) load_own_page();
}

void WebWindow::end_page() {
  ending_page_ = true;
  webkit_web_view_terminate_web_process(view_.get());
}

std::string WebWindow::own_page() const {
  return std::string(kHome) + options_.page;
}

void WebWindow::load_own_page() {
  const std::string page = own_page();
  // Asked for already, when WebKit goes on to report the end of the page that gave way to it.
  if (!shows(page.c_str())) load(page);
}

void WebWindow::ask_for_window(const char* uri) const {
  // A page never gets a window of its own.
  const auto url = parse_uri(uri);
  if (url && options_.on_new_window) options_.on_new_window(*url);
}

void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
    // A failure comes before the end of its load.
    case WEBKIT_LOAD_FINISHED:
      self->redirected_ = false;
      break;
    case WEBKIT_LOAD_REDIRECTED:
      self->redirected_ = true;
      break;
    case WEBKIT_LOAD_COMMITTED: {
      const char* uri = webkit_web_view_get_uri(self->view());
      self->committed_ = uri ? uri : "";
      self->own_load_.clear();
      self->download_gestures_.committed(self->committed_);
      if (!self->options_.may_show) break;
      // about:blank, for one, comes with no response to decide.
      if (!self->may_show(uri)) {
        self->leave_for_a_page_it_may_show();
      } else if (self->is_own_page(uri)) {
        // The own page waits for the app to send the window to the server it is connected to,
        // which the app does only once, when it connects.
        self->go_to_page_instead_of_own();
      }
      break;
    }
  }
}

gboolean WebWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent event, gchar* uri, GError* error,
                                   gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  const bool own_load = uri && self->own_load_ == uri;
  // Stopped by the handler, or by the next navigation: nothing left to decide.
  if (!self->options_.on_navigation ||
      g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    // The app's load, stopped by a page the window may no longer show (window.stop(), for one).
    if (own_load && !self->committed_.empty() && !self->may_show(self->committed_.c_str())) {
      self->end_page();
    } else if (own_load) {
      self->own_load_.clear();
    }
    return FALSE;
  }
  if (own_load) self->own_load_.clear();
  // WebKit refuses a redirect to anything but http and https by itself, after the window let it
  // go: the server chose it, so there is nothing to decide and no error page to show.
  const auto url = parse_uri(uri);
  const bool refused_redirect = self->redirected_ && !(url && is_http(*url));
  // A main-frame navigation that never got its page: WebKit's error page is for a page the
  // window may show that cannot be reached. Nothing else is decided here, and nothing goes to
  // the system: what the user asked for was decided before its request.
  if (!refused_redirect && self->may_show(uri)) return FALSE;
  // WebKit refuses a redirect to data: or about:blank once the window has left its page.
  if (event != WEBKIT_LOAD_STARTED) self->leave_for_a_page_it_may_show();
  return TRUE;
}

gboolean WebWindow::on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                    gpointer data) {
  const auto* self = static_cast<WebWindow*>(data);
  // A window with no policy shows the app's own pages only.
  if (!self->options_.may_show || may_ask_for_credentials(request, self->options_.may_show)) {
    return FALSE;
  }
  answer_without_credentials(request);
  return TRUE;
}

void WebWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  log_web_process_end(self->options_.label, reason);
  if (std::exchange(self->ending_page_, false) && !self->own_load_.empty()) {
    self->committed_.clear();
    return self->load(std::string(self->own_load_));
  }
  // The view has no page left. The page it showed comes back while the budget lasts; one that
  // ends the web process each time it loads ends on the window's own page.
  const std::string page = self->committed_;
  self->committed_.clear();
  if (!page.empty() && !self->is_own_page(page.c_str()) &&
      (!self->options_.may_show || self->may_show(page.c_str())) && self->returns_.take()) {
    return self->load(page);
  }
  self->load(self->own_page());
}

void WebWindow::on_frame_navigation(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                    gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  self->frame_navigations_.note(message_text(webkit_javascript_result_get_js_value(result)));
}

gboolean WebWindow::on_message(WebKitUserContentManager*, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer data) {
  const auto* self = static_cast<WebWindow*>(data);
  auto responder = std::make_shared<Responder>(reply, jsc_value_get_context(value));
  // WebKit's own record of the page the web view shows, never a word of the page's. The bridge
  // script runs in the top frame and forwards nothing from other pages; while the view is on its
  // way to another page this is already the new page's URL, so a call from an app page then
  // leaving it is refused, never the other way round.
  const char* page = webkit_web_view_get_uri(self->view());
  handle_message(BridgeWindow{self->options_.label, kHome, self->services_.authority,
                              self->services_.on_command},
                 page ? page : "", message_text(value),
                 [responder](std::string answer) { responder->send(std::move(answer)); });
  return TRUE;
}

}  // namespace zub::platform::gtk
