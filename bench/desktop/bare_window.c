/* The floor the app is measured against: a bare WebKitGTK window whose page has one heading and
 * posts one script message. On that message it prints the monotonic clock in seconds and stays
 * open until it is ended. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <time.h>
#include <webkit2/webkit2.h>

static const char page[] =
    "<!doctype html><title>Bare</title><h1>Bare</h1>"
    "<script>window.webkit.messageHandlers.bare.postMessage('ready');</script>";

static void on_message(WebKitUserContentManager* content, WebKitJavascriptResult* result,
                       gpointer data) {
  (void)content, (void)result, (void)data;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  printf("message %ld.%09ld\n", (long)now.tv_sec, now.tv_nsec);
  fflush(stdout);
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "bare");
  g_signal_connect(content, "script-message-received::bare", G_CALLBACK(on_message), NULL);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  gtk_window_set_default_size(GTK_WINDOW(window), 1120, 780);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, "about:blank");
  gtk_main();
  return 0;
}
