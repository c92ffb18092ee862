// A window of the app: a GTK window holding one web view, with the bridge and the page scripts,
// the navigation and new-window handlers, and the window-state record. Event-loop thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "manifest/authority.hpp"
#include "platform/gtk/bridge.hpp"
#include "platform/gtk/download_gestures.hpp"
#include "platform/gtk/frame_navigations.hpp"
#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/return_budget.hpp"
#include "platform/gtk/window_state.hpp"
#include "platform/window_options.hpp"

namespace zub::platform::gtk {

// What the app shares with each of its windows; it outlives them.
struct WindowServices {
  WebKitWebContext* web_context;
  WebKitSettings* settings;
  const manifest::Authority& authority;
  const CommandHandler& on_command;
  // None when the window-state service is not added.
  WindowStates* states;
  std::function<void(WindowEvent&)> on_event;
  // After the window is gone; the app then drops it.
  std::function<void(const std::string& label)> on_destroyed;
};

class WebWindow {
 public:
  // Builds the window, shows it and loads the page; in the web process of the related view, when
  // there is one.
  WebWindow(WindowOptions options, const WindowServices& services,
            WebKitWebView* related = nullptr);
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;
  ~WebWindow();

  const std::string& label() const { return options_.label; }
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_.get(); }
  DownloadGestures& download_gestures() { return download_gestures_; }

  // Sends the window to the URI for the app: a navigation of the app's own, which a page that the
  // window may no longer show cannot stop.
  void navigate(const std::string& uri);
  void hide();
  // Notes the window's present size, position and states in the window-state record.
  void record_state();
  // Records, then writes the window-state file.
  void save_state();

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent event, gchar* uri, GError* error,
                                 gpointer self);
  static gboolean on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                  gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
  static void on_frame_navigation(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                  gpointer self);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);

  // EndPage: refused, and the page goes with its web process, since even its refused navigations
  // stop the app's load under way; that load then starts again in a new one.
  enum class Verdict { Proceed, Refuse, AskHandler, EndPage };
  // What becomes of a navigation of any frame before its request.
  Verdict decide_navigation(WebKitNavigationAction* action, const char* uri);
  // The navigation handler's answer for a URI; one that does not parse is refused.
  bool allows(const char* uri) const;
  // Whether the window may show the URI, asked with no effect; one that does not parse may not.
  bool may_show(const char* uri) const;
  // Whether no frame may request the URI at all; one that does not parse may be.
  bool never_requested(const char* uri) const;
  // Whether the URI is the one the view shows or is on its way to.
  bool shows(const char* uri) const;
  // Whether the navigation is the app's own load under way.
  bool is_own_load(WebKitNavigationAction* action, const char* uri) const;
  // Whether the URI is of the window's own page, at any path.
  bool is_own_page(const char* uri) const;
  // Leaves a page the window may not show (or one whose web process ended): for the page the
  // options give instead of the window's own, while the return budget lasts, else for its own.
  void leave_for_a_page_it_may_show();
  // Goes to the page the options give instead of the window's own, while the return budget
  // lasts: whether the window is on its way there.
  bool go_to_page_instead_of_own();
  // Ends the web process of a page the window may no longer show; the app's load under way
  // starts again once it has ended.
  void end_page();
  // A load of the app's own, by the app or by the window itself.
  void load(const std::string& uri);
  // The app's own page of the window, and a load of it unless the view is on its way there.
  std::string own_page() const;
  void load_own_page();
  // Hands a page's request for a new window, for the URI, to the new-window handler.
  void ask_for_window(const char* uri) const;
  void add_scripts();
  void restore_state();

  WindowOptions options_;
  const WindowServices& services_;
  Object<WebKitUserContentManager> content_;
  Object<WebKitWebView> view_;
  GtkWindow* window_ = nullptr;  // owned by GTK's list of toplevels until destroyed
  gulong destroy_handler_ = 0;
  WindowState normal_{};
  FrameNavigations frame_navigations_;
  // Whether the main frame's load under way was redirected.
  bool redirected_ = false;
  // The page the main frame last committed to, and the app's own load under way.
  std::string committed_;
  std::string own_load_;
  // The user's last click that a frame announced as its own, until a main-frame response.
  std::string announced_click_;
  // Whether the window ends its web process, to be rid of a page that would not let the app's
  // load through.
  bool ending_page_ = false;
  // The window goes back to a page by itself this often at most.
  ReturnBudget returns_{kReturns, kReturnPeriod};
  static constexpr std::size_t kReturns = 3;
  static constexpr std::chrono::seconds kReturnPeriod{60};
  DownloadGestures download_gestures_{options_.may_show};
};

}  // namespace zub::platform::gtk
