/*
 * Plays the desktop notification service on a connection of its own. The constructor exports an
 * object at the standard path and asks the bus for the standard name. From then on, on_call
 * answers capability and server-information queries and records every other call as a Posted.
 * Calls arrive as events on the main context, so they are served while wait_for_posts pumps it.
 * click emits ActionInvoked for an id, which is the post's 1-based place in posted.
 */
#include "e2e/support/notification_server.h"

#include <gtest/gtest.h>

#include "e2e/support/wait.h"

namespace cpt::e2e {

namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

constexpr const char* kServerXml = R"xml(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>)xml";

// Checks the hint's (iiibiiay) layout and that the bytes cover every row. For example, width 4,
// height 3, 3 channels and stride 12: the last row starts at 12*2 = 24 and needs 12 more bytes, so
// at least 36. Only 8-bit samples are accepted, with 4 channels when there is alpha and 3 when
// there is not.
std::pair<int, int> image_size(GVariant* image) {
    if (!g_variant_is_of_type(image, G_VARIANT_TYPE("(iiibiiay)"))) return {-1, -1};
    gint32 width = 0, height = 0, stride = 0, bits = 0, channels = 0;
    gboolean alpha = FALSE;
    GVariant* pixels = nullptr;
    g_variant_get(image, "(iiibii@ay)", &width, &height, &stride, &alpha, &bits, &channels,
                  &pixels);
    const gsize length = g_variant_n_children(pixels);
    g_variant_unref(pixels);
    const bool whole = bits == 8 && channels == (alpha ? 4 : 3) && stride >= width * channels &&
                       length >= static_cast<gsize>(stride) * (height - 1) + width * channels;
    return whole ? std::pair{width, height} : std::pair{-1, -1};
}

}  // namespace

NotificationServer::NotificationServer(const std::string& bus_address) {
    // A fresh connection rather than the shared session bus, so the exported object and the
    // requested name belong to this server and go away when it closes.
    connection_ = g_dbus_connection_new_for_address_sync(
        bus_address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!connection_) {
        ADD_FAILURE() << "the notification server cannot reach the session bus";
        return;
    }
    // Parsed once for all instances; the vtable routes only method calls and declares no property
    // handlers.
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kServerXml, nullptr);
    static const GDBusInterfaceVTable vtable = {&NotificationServer::on_call, nullptr, nullptr, {}};
    g_dbus_connection_register_object(connection_, kPath, node->interfaces[0], &vtable, this,
                                      nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", kName, 0u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    guint32 result = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
    }
    // RequestName with no flags answers 1 when this connection becomes the primary owner; a failed
    // call leaves result at 0 and fails the expectation.
    EXPECT_EQ(result, 1u) << "the test could not become the notification server";
}

NotificationServer::~NotificationServer() {
    // A constructor that could not connect leaves nothing to close.
    if (!connection_) return;
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
}

bool NotificationServer::wait_for_posts(std::size_t count) {
    return wait_until([&] {
        // Drains pending events without blocking, so queued calls reach on_call and fill posted
        // before the count is checked.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return posted.size() >= count;
    });
}

void NotificationServer::click(guint32 id) {
    // "default" is the action key of a click on the notification itself; the flush sends the
    // signal at once instead of on a later pump.
    g_dbus_connection_emit_signal(connection_, nullptr, kPath, kName, "ActionInvoked",
                                  g_variant_new("(us)", id, "default"), nullptr);
    g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
}

void NotificationServer::on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* method, GVariant* parameters,
                                 GDBusMethodInvocation* invocation, gpointer self) {
    auto* server = static_cast<NotificationServer*>(self);
    if (g_str_equal(method, "GetCapabilities")) {
        // The last nullptr ends the list. With body_markup off, the third slot is already nullptr,
        // so the list ends after "sound".
        const gchar* capabilities[] = {"body", "sound",
                                       server->body_markup ? "body-markup" : nullptr, nullptr};
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
        return;
    }
    if (g_str_equal(method, "GetServerInformation")) {
        g_dbus_method_invocation_return_value(invocation,
                                              g_variant_new("(ssss)", "test", "test", "1", "1.2"));
        return;
    }
    // Any other method is taken to be Notify, the only other method the interface declares.
    Posted post;
    const gchar *app_name, *app_icon, *summary, *body;
    guint32 replaces = 0;
    GVariantIter* actions = nullptr;
    GVariantIter* hints = nullptr;
    // The &s strings are borrowed from parameters and live only during this call, which is why
    // they are copied into std::string below.
    g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app_name, &replaces, &app_icon, &summary,
                  &body, &actions, &hints, &post.timeout);
    post.app_name = app_name;
    post.app_icon = app_icon;
    post.summary = summary;
    post.body = body;
    const gchar* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action)) post.actions.emplace_back(action);
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    // Only string hints go into hints; image-data is measured whatever its type, and each boxed
    // value is released after use.
    while (g_variant_iter_next(hints, "{&sv}", &key, &value)) {
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
            post.hints[key] = g_variant_get_string(value, nullptr);
        if (g_str_equal(key, "image-data")) post.image = image_size(value);
        g_variant_unref(value);
    }
    g_variant_iter_free(actions);
    g_variant_iter_free(hints);
    server->posted.push_back(std::move(post));
    // The reply is posted.size() after the push, so the first post answers 1, which matches
    // click's numbering.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u)", static_cast<guint32>(server->posted.size())));
}

}  // namespace cpt::e2e
