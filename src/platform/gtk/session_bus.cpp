/*
 * Opens session bus connections that do not end the process when closed. It returns GIO's shared
 * connection while that is still open; otherwise it returns a private connection made from the bus
 * address. taken turns a connection or an error into a Result and clears exit-on-close on each
 * connection it hands back.
 */
#include "platform/gtk/session_bus.h"

#include <string>

namespace cpt::platform::gtk {

namespace {

Result<OwnedObject<GDBusConnection>> taken(OwnedObject<GDBusConnection> connection,
                                           const OwnedError& error) {
    // A null connection with no error recorded is reported as "no session bus".
    if (!connection) return fail(error ? error.message() : "no session bus");
    never_exit_on_close(connection.get());
    return connection;
}

}  // namespace

void never_exit_on_close(GDBusConnection* connection) {
    g_dbus_connection_set_exit_on_close(connection, FALSE);
}

Result<OwnedObject<GDBusConnection>> open_session_bus() {
    OwnedError error;
    OwnedObject<GDBusConnection> shared(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    // A failed lookup goes straight to taken, which reports the error; an open shared connection
    // is handed out as it is.
    if (!shared || !g_dbus_connection_is_closed(shared.get()))
        return taken(std::move(shared), error);
    // GIO keeps handing out the shared connection after it has closed.
    shared.reset();
    Owned<gchar> address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!address) return taken(OwnedObject<GDBusConnection>(), error);
    // Authenticates as a client and registers with the bus, so the private connection gets a
    // unique name of its own.
    OwnedObject<GDBusConnection> fresh(g_dbus_connection_new_for_address_sync(
        address.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error.out()));
    return taken(std::move(fresh), error);
}

void flush_shared_session_bus() {
    // Errors are ignored here: without a shared connection there is nothing to flush.
    OwnedObject<GDBusConnection> shared(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (shared) g_dbus_connection_flush_sync(shared.get(), nullptr, nullptr);
}

}  // namespace cpt::platform::gtk
