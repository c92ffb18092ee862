// Owning pointers for the C objects of GLib, GIO, GTK and WebKit.
#pragma once

#include <glib-object.h>

#include <memory>
#include <string>

namespace zub::platform::gtk {

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
// A GObject reference, dropped at the end.
template <typename T>
using Object = std::unique_ptr<T, ObjectUnref>;

// Takes over a reference the caller owns (a "transfer full" result).
template <typename T>
Object<T> adopt(T* object) {
  return Object<T>(object);
}
// Adds a reference of its own.
template <typename T>
Object<T> retain(T* object) {
  return Object<T>(static_cast<T*>(g_object_ref(object)));
}

struct Free {
  void operator()(gpointer memory) const { g_free(memory); }
};
using Chars = std::unique_ptr<gchar, Free>;

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

// Receives a GError through an out-parameter and owns it afterwards.
class ErrorSlot {
 public:
  ~ErrorSlot() {
    if (error_) g_error_free(error_);
  }
  GError** out() { return &error_; }
  explicit operator bool() const { return error_ != nullptr; }
  std::string message() const { return error_ ? error_->message : "unknown error"; }

 private:
  GError* error_ = nullptr;
};

struct VariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

struct BytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using Bytes = std::unique_ptr<GBytes, BytesUnref>;

}  // namespace zub::platform::gtk
