#include "platform/gtk/web_config.hpp"

#include <cstdlib>
#include <system_error>

namespace zub::platform::gtk {
namespace {

// WebKit's switch from its DMA-BUF renderer to its shared-memory one. WebKit's own variable for
// the render node (WEBKIT_WEB_RENDER_DEVICE_FILE) stays unset, although WebKit then starts EGL
// in this process to look for one: that look is also what opens WebKit's display, and with it
// the listener that hands the web processes the system's settings. Without it the pages never
// learn of a dark preference, the theme or the font settings.
constexpr const char* kDisableDmaBufRenderer = "WEBKIT_DISABLE_DMABUF_RENDERER";

// Where the kernel lists the GPUs a process may render with.
constexpr const char* kRenderNodes = "/dev/dri";

bool has_render_node() {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(kRenderNodes, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace

Renderer choose_renderer() {
  Renderer renderer{.gpu = has_render_node(), .variables = {}};
  if (renderer.gpu) return renderer;
  // Only out of memory fails here, and then WebKit takes its usual, slower path.
  if (!std::getenv(kDisableDmaBufRenderer) && setenv(kDisableDmaBufRenderer, "1", 0) == 0) {
    renderer.variables.emplace_back(kDisableDmaBufRenderer);
  }
  return renderer;
}

Object<WebKitWebContext> small_web_context(const std::filesystem::path& data,
                                           const std::filesystem::path& cache) {
  const auto manager = adopt(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager.get()),
      (data / "cookies.sqlite").c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  auto context = adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

Object<WebKitSettings> small_web_settings(const Renderer& renderer) {
  auto settings = adopt(webkit_settings_new());
  if (!renderer.gpu) {
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  return settings;
}

}  // namespace zub::platform::gtk
