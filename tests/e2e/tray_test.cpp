// The tray icon run for real: the test is the desktop's tray host on the session bus. It owns
// the watcher name, receives the shell's item registration, reads the menu as a panel does and
// clicks it, while the page reports its call state through the bridge.

#include <gio/gio.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "e2e/support/shell_test.h"
#include "e2e/support/wait.h"
#include "e2e/support/x11_windows.h"

namespace cpt::e2e {
namespace {

using nlohmann::json;

constexpr const char* kWatcherXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>)xml";

struct MenuEntry {
    int id;
    std::string label;
};

// A tray host on its own bus connection, as a panel process would be. Incoming calls are served
// while the test waits (wait_for_registrations pumps the test's main context).
class TrayHost {
  public:
    explicit TrayHost(const std::string& bus_address) {
        connection_ = g_dbus_connection_new_for_address_sync(
            bus_address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (!connection_) {
            ADD_FAILURE() << "the tray host cannot reach the session bus";
            return;
        }
        static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
        static const GDBusInterfaceVTable vtable = {
            &TrayHost::on_call, &TrayHost::on_property, nullptr, {}};
        g_dbus_connection_register_object(connection_, "/StatusNotifierWatcher",
                                          node->interfaces[0], &vtable, this, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 0u),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        guint32 result = 0;
        if (reply) {
            g_variant_get(reply, "(u)", &result);
            g_variant_unref(reply);
        }
        // Queued (2) behind a host that is still leaving is fine: the name follows shortly.
        EXPECT_TRUE(result == 1 || result == 2) << "the test could not become the tray host";
    }

    // Closing the connection gives up the watcher name, as a host that ends does.
    ~TrayHost() {
        if (!connection_) return;
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }

    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    bool wait_for_registrations(std::size_t count) {
        return wait_until([&] {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            return registrations_.size() >= count;
        });
    }

    const std::vector<std::string>& registrations() const { return registrations_; }

    // The menu of the last registered item, top to bottom.
    std::vector<MenuEntry> menu() {
        std::vector<MenuEntry> entries;
        GVariant* reply = call(menu_path(), "com.canonical.dbusmenu", "GetLayout",
                               g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
        if (!reply) return entries;
        guint32 revision = 0;
        GVariant* root = nullptr;
        g_variant_get(reply, "(u@(ia{sv}av))", &revision, &root);
        GVariant* children = g_variant_get_child_value(root, 2);
        for (gsize i = 0; i < g_variant_n_children(children); ++i) {
            GVariant* boxed = g_variant_get_child_value(children, i);
            GVariant* child = g_variant_get_variant(boxed);
            gint32 id = 0;
            GVariant* properties = nullptr;
            g_variant_get_child(child, 0, "i", &id);
            properties = g_variant_get_child_value(child, 1);
            const gchar* label = "";
            g_variant_lookup(properties, "label", "&s", &label);
            entries.push_back({id, label});
            g_variant_unref(properties);
            g_variant_unref(child);
            g_variant_unref(boxed);
        }
        g_variant_unref(children);
        g_variant_unref(root);
        g_variant_unref(reply);
        return entries;
    }

    std::vector<std::string> menu_texts() {
        std::vector<std::string> texts;
        for (const MenuEntry& entry : menu()) texts.push_back(entry.label);
        return texts;
    }

    bool menu_reads(const std::vector<std::string>& texts) {
        return wait_until([&] { return menu_texts() == texts; });
    }

    // Chooses the item with this text, as the panel does when the user clicks it.
    void click(const std::string& text) {
        for (const MenuEntry& entry : menu()) {
            if (entry.label != text) continue;
            GVariant* reply =
                call(menu_path(), "com.canonical.dbusmenu", "Event",
                     g_variant_new("(isvu)", entry.id, "clicked", g_variant_new_int32(0), 0u));
            if (reply) g_variant_unref(reply);
            return;
        }
        ADD_FAILURE() << "no menu item reads " << text;
    }

    // A primary click on the icon.
    void activate() {
        GVariant* reply = call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                               g_variant_new("(ii)", 0, 0));
        if (reply) g_variant_unref(reply);
    }

    std::string item_property(const char* name) {
        GVariant* reply = call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
        if (!reply) return {};
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        std::string text = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
                                   g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)
                               ? g_variant_get_string(value, nullptr)
                               : "";
        g_variant_unref(value);
        g_variant_unref(reply);
        return text;
    }

    // The edge lengths of the item's IconPixmap images that hold width × height ARGB pixels;
    // a malformed image shows as -1.
    std::vector<int> icon_pixmap_sizes() {
        std::vector<int> sizes;
        GVariant* reply = call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.kde.StatusNotifierItem", "IconPixmap"));
        if (!reply) return sizes;
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        if (g_variant_is_of_type(value, G_VARIANT_TYPE("a(iiay)"))) {
            for (gsize i = 0; i < g_variant_n_children(value); ++i) {
                gint32 width = 0, height = 0;
                GVariant* pixels = nullptr;
                g_variant_get_child(value, i, "(ii@ay)", &width, &height, &pixels);
                const bool whole = width == height && g_variant_n_children(pixels) ==
                                                          static_cast<gsize>(width) * height * 4;
                sizes.push_back(whole ? width : -1);
                g_variant_unref(pixels);
            }
        }
        g_variant_unref(value);
        g_variant_unref(reply);
        return sizes;
    }

  private:
    std::string menu_path() { return item_property("Menu"); }

    GVariant* call(const std::string& path, const char* interface, const char* method,
                   GVariant* parameters) {
        if (registrations_.empty()) {
            ADD_FAILURE() << "no item has registered";
            g_variant_unref(g_variant_ref_sink(parameters));
            return nullptr;
        }
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, registrations_.back().c_str(), path.c_str(), interface, method, parameters,
            nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        if (!reply) {
            ADD_FAILURE() << method << " failed: " << error->message;
            g_error_free(error);
        }
        return reply;
    }

    static void on_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self) {
        if (g_str_equal(method, "RegisterStatusNotifierItem")) {
            const gchar* service = nullptr;
            g_variant_get(parameters, "(&s)", &service);
            // An item may name itself by its object path; the bus name is then the sender's.
            static_cast<TrayHost*>(self)->registrations_.push_back(service[0] == '/' ? sender
                                                                                     : service);
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* name, GError**, gpointer self) {
        if (g_str_equal(name, "IsStatusNotifierHostRegistered")) return g_variant_new_boolean(TRUE);
        if (g_str_equal(name, "ProtocolVersion")) return g_variant_new_int32(0);
        std::vector<const gchar*> items;
        for (const auto& item : static_cast<TrayHost*>(self)->registrations_)
            items.push_back(item.c_str());
        return g_variant_new_strv(items.data(), static_cast<gssize>(items.size()));
    }

    GDBusConnection* connection_ = nullptr;
    std::vector<std::string> registrations_;
};

const std::string kEllipsis = "\u2026";

class TrayTest : public ShellTest {
  protected:
    // Starts the shell with a tray host already on the bus and the page recording the
    // call-control events it receives.
    void start_with_host(const std::vector<std::string>& args = {}) {
        host = std::make_unique<TrayHost>(session.environment.at("DBUS_SESSION_BUS_ADDRESS"));
        start(args);
        ASSERT_TRUE(host->wait_for_registrations(1)) << "the tray item never registered";
        page(
            "window.callControls = [];"
            "addEventListener('cpt-call-control', (event) => callControls.push(event.detail));");
    }

    json report_call_state(bool active, bool muted) {
        return page(
            "return await window.counselport.invoke('desktop_sync_tray_call_state', "
            "{state: {active: " +
            std::string(active ? "true" : "false") + ", muted: " + (muted ? "true" : "false") +
            "}});");
    }

    bool page_received(const std::vector<std::string>& actions) {
        return wait_until([&] { return page("return window.callControls;") == json(actions); });
    }

    std::unique_ptr<TrayHost> host;
};

// The shell runs from the build folder, which is no installed bundle: it does not update itself
// and offers no "Check for updates…" (the update tests show the item in an installed copy).
TEST_F(TrayTest, TheMenuFollowsTheCallAndItsItemsReachThePage) {
    start_with_host();
    EXPECT_EQ(host->item_property("Id"), "com.counselport.desktop");
    EXPECT_EQ(host->item_property("Status"), "Active");
    EXPECT_EQ(host->item_property("Title"), "Counselport");
    // The test home has no icon theme with the application's icon: a panel must draw the
    // pixmap, and finds no name that would send it looking in vain.
    EXPECT_EQ(host->item_property("IconName"), "");
    const std::vector<int> sizes = host->icon_pixmap_sizes();
    for (int size : {16, 22, 24, 32, 48, 64}) {
        EXPECT_NE(std::find(sizes.begin(), sizes.end(), size), sizes.end())
            << "no " << size << " px icon among " << testing::PrintToString(sizes);
    }
    EXPECT_EQ(std::find(sizes.begin(), sizes.end(), -1), sizes.end());
    EXPECT_TRUE(host->menu_reads({"Show Counselport", "Open log folder" + kEllipsis, "Quit"}));

    EXPECT_EQ(report_call_state(true, false), nullptr);
    EXPECT_TRUE(host->menu_reads({"Show Counselport", "Mute microphone", "End call",
                                  "Open log folder" + kEllipsis, "Quit"}));

    // The menu waits for the page to report what it did.
    host->click("Mute microphone");
    EXPECT_TRUE(page_received({"toggle-mute"}));
    EXPECT_EQ(host->menu_texts()[1], "Mute microphone");

    EXPECT_EQ(report_call_state(true, true), nullptr);
    EXPECT_TRUE(host->menu_reads({"Show Counselport", "Unmute microphone", "End call",
                                  "Open log folder" + kEllipsis, "Quit"}));
    host->click("End call");
    EXPECT_TRUE(page_received({"toggle-mute", "end-call"}));

    EXPECT_EQ(report_call_state(false, true), nullptr);
    EXPECT_TRUE(host->menu_reads({"Show Counselport", "Open log folder" + kEllipsis, "Quit"}));
}

TEST_F(TrayTest, WithDiagnosticsTheMenuOffersTheInspectorInsteadOfTheUpdateCheck) {
    session.environment["CPT_DESKTOP_DEBUG"] = "1";
    start_with_host();
    EXPECT_TRUE(host->menu_reads(
        {"Show Counselport", "Open log folder" + kEllipsis, "Developer tools", "Quit"}));
    EXPECT_EQ(report_call_state(true, false), nullptr);
    EXPECT_TRUE(host->menu_reads({"Show Counselport", "Mute microphone", "End call",
                                  "Open log folder" + kEllipsis, "Developer tools", "Quit"}));
    host->click("Mute microphone");
    EXPECT_TRUE(page_received({"toggle-mute"}));
    EXPECT_EQ(report_call_state(true, true), nullptr);
    EXPECT_TRUE(host->menu_reads({"Show Counselport", "Unmute microphone", "End call",
                                  "Open log folder" + kEllipsis, "Developer tools", "Quit"}));
}

TEST_F(TrayTest, AClickOnTheIconBringsBackAHiddenWindow) {
    start_with_host();
    auto window = main_window();
    ASSERT_TRUE(window);
    hide_window(*window);
    ASSERT_TRUE(wait_until([&] { return !window_is_viewable(*window); }));
    host->activate();
    EXPECT_TRUE(wait_until([&] { return window_is_viewable(*window); }));
    EXPECT_TRUE(wait_until([&] { return page("return document.hasFocus();") == true; }));
}

TEST_F(TrayTest, QuitEndsTheProcessWithStatusZero) {
    start_with_host();
    host->click("Quit");
    EXPECT_EQ(shell->wait(kPatience), 0);
}

// A panel that starts after the shell, or restarts, still gets the item.
TEST_F(TrayTest, TheItemRegistersWithEveryWatcherThatAppears) {
    start();
    const std::string bus = session.environment.at("DBUS_SESSION_BUS_ADDRESS");
    auto late = std::make_unique<TrayHost>(bus);
    ASSERT_TRUE(late->wait_for_registrations(1));
    EXPECT_EQ(late->menu_texts().back(), "Quit");
    late.reset();

    TrayHost restarted(bus);
    ASSERT_TRUE(restarted.wait_for_registrations(1));
    EXPECT_EQ(restarted.menu_texts().back(), "Quit");
    EXPECT_TRUE(shell->running());
}

}  // namespace
}  // namespace cpt::e2e
