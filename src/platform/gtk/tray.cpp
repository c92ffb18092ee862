/*
 * Publishes one tray icon on the session bus as a StatusNotifierItem and serves its menu through
 * dbusmenu. Tray's constructor fills a heap-held Item, builds the menu, then registers the item's
 * object, owns a bus name of its own and watches for the watcher; each time the watcher appears,
 * the item registers itself under that name. Host calls arrive through the vtable callbacks, which
 * answer property reads from the Item and turn method calls and menu activations into the spec's
 * callbacks. set_tooltip changes the Item's text and tells hosts to read it again.
 */
#include "platform/gtk/tray.hpp"

#include <gio/gio.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <atomic>

#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/icon.hpp"

namespace zub::platform::gtk {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

// Handed to g_dbus_connection_register_object as the item's interface: each property and method
// listed here reaches on_get_property or on_method.
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Each item of the process gets a bus name of its own, as the protocol asks.
std::atomic<int> next_item{1};

// A new floating empty array on each call, because each GVariant handed back to GDBus or embedded
// through "@" is consumed there.
GVariant* no_pixmaps() {
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

}  // namespace

// Everything a tray needs while it lives, held through a unique_ptr so that the this pointer given
// to GDBus and dbusmenu callbacks stays where it is.
struct Tray::Item {
  TraySpec spec;
  // The tooltip shown now, which set_tooltip replaces; Title keeps spec.tooltip as the constructor
  // saw it.
  std::string tooltip;
  std::string bus_name;
  Object<GdkPixbuf> icon;
  Object<GDBusConnection> bus;
  Object<DbusmenuServer> menu_server;
  Object<DbusmenuMenuitem> menu_root;
  // GDBus ids; zero means that step never happened (no bus, or a failed call), and the destructor
  // skips it.
  guint registration = 0;
  guint name_owner = 0;
  guint watcher_watch = 0;
  bool watcher_present = false;

  // The ToolTip tuple holds an icon name, pixmaps, a title and a description; the tooltip text
  // goes in the title slot and the rest stays empty.
  GVariant* tooltip_variant() const {
    return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), tooltip.c_str(), "");
  }

  GVariant* property(const gchar* name) const {
    const std::string_view property = name;
    if (property == "Category") return g_variant_new_string("ApplicationStatus");
    if (property == "Id") return g_variant_new_string(spec.id.c_str());
    if (property == "Title") return g_variant_new_string(spec.tooltip.c_str());
    if (property == "Status") return g_variant_new_string("Active");
    if (property == "WindowId") return g_variant_new_int32(0);
    if (property == "IconPixmap") return sni_pixmaps(icon.get());
    if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap") return no_pixmaps();
    if (property == "ToolTip") return tooltip_variant();
    if (property == "ItemIsMenu") return g_variant_new_boolean(spec.menu_on_left_click);
    if (property == "Menu") return g_variant_new_object_path(kMenuPath);
    // IconThemePath, IconName, OverlayIconName, AttentionIconName, AttentionMovieName.
    return g_variant_new_string("");
  }

  void click(MouseButton button) const {
    if (spec.on_event) spec.on_event(TrayEvent{button});
  }

  void emit(const char* signal) const {
    if (!bus) return;
    g_dbus_connection_emit_signal(bus.get(), nullptr, kItemPath, kItemInterface, signal, nullptr,
                                  nullptr);
  }

  // Answers the call at once with an empty reply, before the app's callback runs, so a slow
  // handler does not hold up the host's call; Scroll and any other method are answered and
  // otherwise dropped.
  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                        gpointer data) {
    const auto* item = static_cast<const Item*>(data);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    const std::string_view name = method;
    if (name == "Activate") item->click(MouseButton::Left);
    if (name == "SecondaryActivate") item->click(MouseButton::Middle);
    // The host shows the menu from dbusmenu itself; the click is still reported.
    if (name == "ContextMenu") item->click(MouseButton::Right);
  }

  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* property, GError**, gpointer data) {
    return static_cast<const Item*>(data)->property(property);
  }

  // Runs when the watcher's name gets an owner, at once if it already has one and again after a
  // host restarts, so the item registers anew each time; the call's answer is not awaited.
  static void on_watcher(GDBusConnection* connection, const gchar*, const gchar*, gpointer data) {
    auto* item = static_cast<Item*>(data);
    item->watcher_present = true;
    g_dbus_connection_call(connection, kWatcher, "/StatusNotifierWatcher", kWatcher,
                           "RegisterStatusNotifierItem",
                           g_variant_new("(s)", item->bus_name.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }

  static void on_watcher_gone(GDBusConnection*, const gchar*, gpointer data) {
    static_cast<Item*>(data)->watcher_present = false;
  }

  // The entry's id travels on the dbusmenu item as "zub-id"; a separator has none and was never
  // connected.
  static void on_activated(DbusmenuMenuitem* menu_item, guint, gpointer data) {
    const auto* item = static_cast<const Item*>(data);
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(menu_item), "zub-id"));
    if (id && item->spec.on_menu) item->spec.on_menu(id);
  }

  // Builds a root with one child per spec entry, in the spec's order, then serves it at kMenuPath,
  // the path the Menu property names.
  void build_menu() {
    menu_root = adopt(dbusmenu_menuitem_new());
    for (const auto& entry : spec.menu) {
      DbusmenuMenuitem* child = dbusmenu_menuitem_new();
      if (const auto* menu_item = std::get_if<MenuItem>(&entry)) {
        dbusmenu_menuitem_property_set(child, DBUSMENU_MENUITEM_PROP_LABEL,
                                       menu_item->text.c_str());
        dbusmenu_menuitem_property_set_bool(child, DBUSMENU_MENUITEM_PROP_ENABLED, TRUE);
        // The copy is freed with g_free when the child goes away.
        g_object_set_data_full(G_OBJECT(child), "zub-id", g_strdup(menu_item->id.c_str()), g_free);
        g_signal_connect(child, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_activated),
                         this);
      } else {
        dbusmenu_menuitem_property_set(child, DBUSMENU_MENUITEM_PROP_TYPE, "separator");
      }
      dbusmenu_menuitem_child_append(menu_root.get(), child);
      // The root now keeps the child; this drops the reference dbusmenu_menuitem_new gave.
      g_object_unref(child);
    }
    menu_server = adopt(dbusmenu_server_new(kMenuPath));
    dbusmenu_server_set_root(menu_server.get(), menu_root.get());
  }

  // Without a session bus the item stays unpublished and every id stays zero, so hosted stays
  // false and emit sends nothing.
  void publish() {
    bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus) return;
    static const GDBusInterfaceVTable vtable{on_method, on_get_property, nullptr, {}};
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    registration = g_dbus_connection_register_object(bus.get(), kItemPath, node->interfaces[0],
                                                     &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    // The pid and a process-wide counter keep names apart: the first tray of process 4242 is
    // org.kde.StatusNotifierItem-4242-1, and the second ends in -2.
    bus_name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
               std::to_string(next_item++);
    name_owner =
        g_bus_own_name_on_connection(bus.get(), bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                     nullptr, nullptr, nullptr, nullptr);
    watcher_watch =
        g_bus_watch_name_on_connection(bus.get(), kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       on_watcher, on_watcher_gone, this, nullptr);
  }

  // The watch is dropped first; the object is unregistered while bus, a member destroyed only
  // after this body, still holds the connection.
  ~Item() {
    if (watcher_watch) g_bus_unwatch_name(watcher_watch);
    if (name_owner) g_bus_unown_name(name_owner);
    if (registration) g_dbus_connection_unregister_object(bus.get(), registration);
  }
};

Tray::Tray(TraySpec spec) : item_(std::make_unique<Item>()) {
  // Tooltip and icon are read before spec is moved into the Item.
  item_->tooltip = spec.tooltip;
  if (spec.icon) item_->icon = pixbuf_of(*spec.icon);
  item_->spec = std::move(spec);
  item_->build_menu();
  item_->publish();
}

Tray::~Tray() = default;

const std::string& Tray::id() const {
  return item_->spec.id;
}

bool Tray::hosted() const {
  return item_->watcher_present;
}

// Only the ToolTip property changes; NewToolTip asks hosts to read it again, and without a bus
// nothing is sent.
void Tray::set_tooltip(std::string_view text) {
  item_->tooltip = text;
  item_->emit("NewToolTip");
}

}  // namespace zub::platform::gtk
