#include "platform/gtk/session_bus.h"

#include <string>

namespace cpt::platform::gtk {

namespace {

Result<GDBusConnection*> taken(GDBusConnection* connection, GError* error) {
    if (!connection) {
        std::string message = error ? error->message : "no session bus";
        g_clear_error(&error);
        return fail(std::move(message));
    }
    never_exit_on_close(connection);
    return connection;
}

}  // namespace

void never_exit_on_close(GDBusConnection* connection) {
    g_dbus_connection_set_exit_on_close(connection, FALSE);
}

Result<GDBusConnection*> open_session_bus() {
    GError* error = nullptr;
    GDBusConnection* shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!shared || !g_dbus_connection_is_closed(shared)) return taken(shared, error);
    // GIO keeps handing out the shared connection after it has closed.
    g_object_unref(shared);
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!address) return taken(nullptr, error);
    GDBusConnection* fresh = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    return taken(fresh, error);
}

}  // namespace cpt::platform::gtk
