/*
 * Turns a manifest icon's PNG bytes into a GdkPixbuf, and a GdkPixbuf into the pixmap list a
 * StatusNotifierItem publishes, with each pixel written as alpha, red, green and blue bytes.
 */
#include "platform/gtk/icon.hpp"

#include <vector>

namespace zub::platform::gtk {

Object<GdkPixbuf> pixbuf_of(const manifest::IconImage& image) {
  const auto loader = adopt(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return nullptr;
  ErrorSlot error;
  const bool written =
      gdk_pixbuf_loader_write(loader.get(), image.png.data(), image.png.size(), error.out());
  // Closed even after a failed write, so the loader is finished; either failure, as with a PNG
  // that does not decode, gives null.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (!written || !closed) return nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!pixbuf) return nullptr;
  // The loader owns the pixbuf it hands out, so a reference of this call's own keeps it alive once
  // the loader is released.
  return retain(pixbuf);
}

GVariant* sni_pixmaps(GdkPixbuf* pixbuf) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  // A null pixbuf gives an empty list.
  if (pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    std::vector<guchar> argb;
    argb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
      // Rows are stride bytes apart, which can be more than width times channels.
      const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
      for (int x = 0; x < width; ++x) {
        const guchar* pixel = row + static_cast<std::ptrdiff_t>(x) * channels;
        // An RGB pixel (10, 20, 30) without alpha becomes 255, 10, 20, 30; with alpha, its fourth
        // byte leads.
        argb.insert(argb.end(), {alpha ? pixel[3] : guchar{255}, pixel[0], pixel[1], pixel[2]});
      }
    }
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&list, "(ii@ay)", width, height, bytes);
  }
  return g_variant_builder_end(&list);
}

}  // namespace zub::platform::gtk
