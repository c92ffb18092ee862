#include "platform/gtk/web_config.hpp"

#include <system_error>

namespace zub::platform::gtk {
namespace {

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

Object<WebKitSettings> small_web_settings() {
  auto settings = adopt(webkit_settings_new());
  if (!has_render_node()) {
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  return settings;
}

}  // namespace zub::platform::gtk
