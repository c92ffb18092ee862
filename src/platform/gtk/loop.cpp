/*
 * Runs posted work once on the default main context, each function boxed on the heap and freed by
 * the source's destroy notify, and records which thread is the loop's.
 */
#include "platform/gtk/loop.hpp"

#include <glib.h>

#include <atomic>
#include <thread>

namespace zub::platform::gtk {
namespace {

// A default id matches no thread, so on_loop_thread is false everywhere until set_loop_thread
// runs.
std::atomic<std::thread::id> loop_thread{};

gboolean run_once(gpointer data) {
  (*static_cast<std::move_only_function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void drop(gpointer data) {
  delete static_cast<std::move_only_function<void()>*>(data);
}

}  // namespace

void set_loop_thread() {
  loop_thread = std::this_thread::get_id();
}

bool on_loop_thread() {
  return loop_thread.load() == std::this_thread::get_id();
}

void post(std::move_only_function<void()> work) {
  GSource* source = g_idle_source_new();
  // Idle sources start at a lower priority; at the default one, posted work takes its turn with
  // ordinary events.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_once, new std::move_only_function<void()>(std::move(work)),
                        drop);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace zub::platform::gtk
