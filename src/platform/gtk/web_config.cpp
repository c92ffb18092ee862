#include "platform/gtk/web_config.hpp"

#include <cstdlib>
#include <system_error>
#include <utility>

namespace zub::platform::gtk {
namespace {

// WebKit's switch from its DMA-BUF renderer to its shared-memory one.
constexpr const char* kDisableDmaBufRenderer = "WEBKIT_DISABLE_DMABUF_RENDERER";
// The render node WebKit hands the web process. Unset, WebKit starts EGL in this process only to
// look for one; a file that is no GPU tells the web process to draw without one, as it would.
constexpr const char* kRenderDeviceFile = "WEBKIT_WEB_RENDER_DEVICE_FILE";
constexpr const char* kNoRenderDevice = "/dev/null";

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
  for (const auto& [name, value] :
       {std::pair{kDisableDmaBufRenderer, "1"}, std::pair{kRenderDeviceFile, kNoRenderDevice}}) {
    // Only out of memory fails here, and then WebKit takes its usual, slower path.
    if (!std::getenv(name) && setenv(name, value, 0) == 0) renderer.variables.emplace_back(name);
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
