// The manifest's PNG icon images as the desktop wants them.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include "manifest/icons.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace zub::platform::gtk {

// Null when the PNG does not decode.
Object<GdkPixbuf> pixbuf_of(const manifest::IconImage& image);

// A StatusNotifierItem pixmap list, a(iiay): the image as ARGB32 in network byte order.
GVariant* sni_pixmaps(GdkPixbuf* pixbuf);

}  // namespace zub::platform::gtk
