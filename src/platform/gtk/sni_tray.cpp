/*
 * Publishes a tray icon as a StatusNotifierItem object on the session bus, with its menu at a
 * second path through a dbusmenu export. SniTrayService opens the bus on first use and allows one
 * live SniItem at a time. It keeps only a weak reference to that item, so the caller's shared
 * pointer decides how long the item lives. SniItem answers property reads from its options and
 * identity, and turns Activate, SecondaryActivate and ContextMenu calls into click events. It
 * registers with whichever connection owns the watcher name, and its destructor withdraws both the
 * watch and the object.
 */
#include "platform/gtk/sni_tray.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

#include "platform/gtk/app_icon.h"
#include "platform/gtk/dbusmenu_export.h"
#include "platform/gtk/desktop_identity.h"
#include "platform/gtk/session_bus.h"

namespace cpt::platform::gtk {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

constexpr const char* kItemInterfaceXml = R"xml(<node>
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

// The XML is parsed once and kept for the life of the process; interfaces[0] is the only interface
// it declares.
GDBusInterfaceInfo* item_interface_info() {
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemInterfaceXml, nullptr);
    return node->interfaces[0];
}

// A new empty a(iiay), used for the pixmap properties the item leaves blank.
GVariant* empty_pixmaps() {
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// The embedded application icon in every size made at start, for hosts that pick the size
// they draw.
GVariant* icon_pixmaps() {
    // Each image is added with "@ay", which takes the ready byte array as it is. The array is
    // built from the ARGB pixels that sni_pixmap_pixels produces.
    GVariantBuilder images;
    g_variant_builder_init(&images, G_VARIANT_TYPE("a(iiay)"));
    for (GdkPixbuf* image : app_icon_images()) {
        const RgbaImage rgba = rgba_image(image);
        const std::vector<std::uint8_t> pixels =
            sni_pixmap_pixels(rgba.pixels, rgba.width, rgba.height, rgba.row_stride);
        GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixels.data(),
                                                    pixels.size(), sizeof(std::uint8_t));
        g_variant_builder_add(&images, "(ii@ay)", rgba.width, rgba.height, bytes);
    }
    return g_variant_builder_end(&images);
}

class SniItem : public TrayIcon {
  public:
    // menu_ reads options_.on_menu_item after options_ has been moved into. This is valid only
    // because options_ is declared before menu_.
    SniItem(GDBusConnection* connection, TrayOptions options, DesktopIdentity identity)
        : connection_(retain(connection)),
          options_(std::move(options)),
          identity_(std::move(identity)),
          icon_(icon_pixmaps()),
          menu_(kMenuPath, options_.on_menu_item) {}

    // Both the watch and the object registration carry `this` as user data, so both are withdrawn
    // before the item goes away. A zero id means that step never happened.
    ~SniItem() override {
        if (watch_id_) g_bus_unwatch_name(watch_id_);
        if (registration_id_)
            g_dbus_connection_unregister_object(connection_.get(), registration_id_);
    }

    Result<void> publish() {
        // The property setter is null because every property is read-only.
        static const GDBusInterfaceVTable vtable = {
            &SniItem::on_method_call, &SniItem::on_get_property, nullptr, {}};
        OwnedError error;
        registration_id_ =
            g_dbus_connection_register_object(connection_.get(), kItemPath, item_interface_info(),
                                              &vtable, this, nullptr, error.out());
        // A zero id means the registration failed, and the GError holds the reason.
        if (!registration_id_)
            return fail("the tray icon could not be published on the session bus: " +
                        error.message());
        // The menu is filled only after the item's object is on the bus.
        menu_.set_items(options_.menu);
        // The watcher of the tray host may come later or restart; each new owner learns of us.
        watch_id_ = g_bus_watch_name_on_connection(
            connection_.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
            &SniItem::on_watcher_appeared, nullptr, this, nullptr);
        return success();
    }

    Result<void> set_menu(const std::vector<MenuItem>& menu) override {
        menu_.set_items(menu);
        return success();
    }

  private:
    static void on_watcher_appeared(GDBusConnection* connection, const gchar* /*name*/,
                                    const gchar* owner, gpointer) {
        // The reply and any error are ignored. A registration that fails leaves the icon unshown
        // until the watcher next appears.
        g_dbus_connection_call(connection, owner, "/StatusNotifierWatcher", kWatcherName,
                               "RegisterStatusNotifierItem",
                               g_variant_new("(s)", g_dbus_connection_get_unique_name(connection)),
                               nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    }

    static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                               gpointer self) {
        // Every method gets an empty reply before it is handled, Scroll and unknown names
        // included.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        static_cast<SniItem*>(self)->on_method(method);
    }

    // Hosts call Activate for a primary click, SecondaryActivate for a middle click and
    // ContextMenu for a right click when they show no menu of their own; all report a
    // released button. Scrolling has no icon event.
    void on_method(std::string_view method) {
        if (!options_.on_icon_event) return;
        // Starts as a left-button click, which is what Activate produces unchanged.
        TrayIconEvent event{TrayIconEvent::Kind::Click, MouseButton::Left, MouseButtonState::Up};
        if (method == "SecondaryActivate") {
            event.button = MouseButton::Middle;
        } else if (method == "ContextMenu") {
            event.button = MouseButton::Right;
        } else if (method != "Activate") {
            return;
        }
        options_.on_icon_event(event);
    }

    static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* property, GError**, gpointer self) {
        return static_cast<SniItem*>(self)->property(property);
    }

    GVariant* property(std::string_view name) const {
        // The title falls back to the application's name when no tooltip was given.
        const std::string& title = options_.tooltip.empty() ? identity_.name : options_.tooltip;
        if (name == "Category") return g_variant_new_string("ApplicationStatus");
        if (name == "Id") return g_variant_new_string(identity_.identifier.c_str());
        if (name == "Title") return g_variant_new_string(title.c_str());
        if (name == "Status") return g_variant_new_string("Active");
        if (name == "WindowId") return g_variant_new_int32(0);
        // A name the host cannot find makes some hosts draw nothing rather than the pixmap.
        if (name == "IconName")
            return g_variant_new_string(identity_.icon_in_theme ? identity_.identifier.c_str()
                                                                : "");
        // GDBus takes ownership of the value returned here, so a new reference is given out and
        // icon_ keeps its own.
        if (name == "IconPixmap") return g_variant_ref(icon_.get());
        if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return empty_pixmaps();
        if (name == "ToolTip") {
            // No tooltip icon name, no pixmaps, options_.tooltip as the text and an empty
            // description. Unlike Title, this uses no fallback name, so an empty tooltip stays
            // empty.
            return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), options_.tooltip.c_str(),
                                 "");
        }
        // The item is not a menu, so hosts send Activate and ContextMenu instead of only opening
        // the menu.
        if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
        if (name == "Menu") return g_variant_new_object_path(kMenuPath);
        return g_variant_new_string("");  // the theme path, overlay, attention names
    }

    OwnedObject<GDBusConnection> connection_;
    TrayOptions options_;
    DesktopIdentity identity_;
    Owned<GVariant> icon_;
    DbusmenuExport menu_;
    // A zero here means not registered, and the destructor relies on that.
    guint registration_id_ = 0;
    guint watch_id_ = 0;
};

}  // namespace

// Reorders each pixel's bytes from R, G, B, A to A, R, G, B without premultiplying alpha, and
// drops any row padding. For example, the bytes 10, 20, 30, 255 become 255, 10, 20, 30. With width
// 3 and row_stride 16, 12 bytes are read per row and 4 are skipped.
std::vector<std::uint8_t> sni_pixmap_pixels(std::span<const std::uint8_t> rgba, int width,
                                            int height, int row_stride) {
    std::vector<std::uint8_t> argb;
    // The output always holds exactly width × height × 4 bytes.
    argb.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rgba.data() + static_cast<std::size_t>(y) * row_stride;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* pixel = row + static_cast<std::size_t>(x) * 4;
            argb.insert(argb.end(), {pixel[3], pixel[0], pixel[1], pixel[2]});
        }
    }
    return argb;
}

Result<std::shared_ptr<TrayIcon>> SniTrayService::create(TrayOptions options) {
    // The weak pointer expires once every holder has released the earlier icon, which frees the
    // fixed object path for a new one.
    if (!icon_.expired()) return fail("a tray icon exists already; this desktop shows one");
    // The connection is kept after an icon is gone, so a later create() reuses it.
    if (!connection_) {
        auto bus = open_session_bus();
        if (!bus) return fail("the tray icon needs the session bus: " + bus.error());
        connection_ = std::move(*bus);
    }
    // The identity is copied, so a later set_identity leaves existing items unchanged.
    auto item = std::make_shared<SniItem>(connection_.get(), std::move(options), identity_);
    CPT_TRY_VOID(item->publish());
    // Set only after a successful publish, so an item that failed to publish does not count as the
    // existing icon.
    icon_ = item;
    return std::shared_ptr<TrayIcon>(std::move(item));
}

}  // namespace cpt::platform::gtk
