/*
 * Starts the process: run checks the command names, configures the GTK builder's services and
 * handlers, builds the application context on a large-stack thread, then hands control to the
 * event loop. Every start-up failure goes through stop_start, which prints one line and exits with
 * the start-failure code, so no error ever reaches main.
 */
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "commands/descriptions.hpp"
#include "commands/dispatch.hpp"
#include "lib/lib.hpp"
#include "platform/gtk/app.hpp"
#include "platform/start_failure.hpp"

namespace zub::lib {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// Shared between build_context and the thread. The thread consumes page_assets and fills context,
// and the caller reads context only after pthread_join, which orders that write before the read.
struct ContextJob {
  manifest::PageAssets page_assets;
  std::optional<std::expected<manifest::AppContext, std::string>> context{};
};

void* context_thread(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  job->context = context_thread_main(std::move(job->page_assets));
  return nullptr;
}

// Builds the context on a thread of its own with an 8 MiB stack and waits for it.
manifest::AppContext build_context() {
  ContextJob job{manifest::page_assets()};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_t thread;
  // If the stack size cannot be set, short-circuiting skips pthread_create and thread stays unset,
  // but stop_start exits before the join could use it.
  const bool started = pthread_attr_setstacksize(&attributes, kContextStack) == 0 &&
                       pthread_create(&thread, &attributes, context_thread, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) stop_start("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  // context is empty only if the thread never assigned it; that case and a returned error both
  // stop the start.
  if (!job.context || !*job.context) {
    stop_start("the application context failed during creation: " +
               (job.context ? job.context->error() : std::string("no context")));
  }
  return std::move(**job.context);
}

}  // namespace

void stop_start(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::exit(platform::kStartFailureExit);
}

std::expected<manifest::AppContext, std::string> context_thread_main(
    manifest::PageAssets page_assets) {
  return manifest::build_app_context(std::move(page_assets));
}

void run() {
  commands::TypeRegistry registry;
  commands::require_unique_names(commands::command_signatures(registry));

  // Lives as long as the process: run never returns.
  runtime::Runtime tasks;
  platform::gtk::Builder builder;
  builder.single_instance(on_second_instance).window_state().notifications().opener().updater();
  builder
      .command_handler([&tasks](platform::Desktop& app, platform::CommandCall& call) {
        return commands::dispatch_command(app, tasks, call);
      })
      .setup([&tasks](platform::Desktop& app) { return setup(app, tasks); })
      .window_event_handler(handle_window_event);

  // build_context runs before build, so a context failure exits before any window or service
  // exists.
  auto app = builder.build(build_context());
  if (!app) stop_start("Zub could not start: " + app.error());
  (*app)->run();
  std::unreachable();
}

}  // namespace zub::lib
