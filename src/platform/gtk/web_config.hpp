// What the app asks of WebKit: no more than a few local pages need, so that the web process
// starts soon and stays small.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gtk/glib_ptr.hpp"

namespace zub::platform::gtk {

// The one web context of all windows: data and cookies under the data folder, the cache under
// the cache folder, and the document viewer's cache model.
Object<WebKitWebContext> small_web_context(const std::filesystem::path& data,
                                           const std::filesystem::path& cache);

// Without a GPU to render with, WebKit's GPU paths run on Mesa's software rasterizer, whose
// start maps LLVM into each process (about 100 ms each); WebKit's shared-memory renderer draws
// the same pages without it in the web process. (The app's own process still starts it once,
// for WebKit's look for a render node.) Read by WebKit and handed to its helper processes, so
// called before any thread runs; a choice the user made in the environment stays.
struct Renderer {
  bool gpu = false;
  // The variables set, which are for WebKit alone and not for the programs the app starts.
  std::vector<std::string> variables;
};
Renderer choose_renderer();

// The settings all web views share: hardware acceleration only where the machine has a GPU to
// render with; without one, WebKit's GL path runs on the CPU and costs more than it gives.
Object<WebKitSettings> small_web_settings(const Renderer& renderer);

}  // namespace zub::platform::gtk
