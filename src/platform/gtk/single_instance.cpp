#include "platform/gtk/single_instance.h"

#include <cstdlib>

namespace cpt::platform::gtk {

namespace {

bool name_has_owner(GDBusConnection* bus, const std::string& name) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

// The predecessor of a restart gives its name up as it ends; the bus may notice that a little
// after this copy starts, so wait for the name to be free rather than hand over to a copy that
// is going away.
void wait_for_predecessor(const std::string& identifier) {
    if (!g_getenv(SingleInstance::kRestartMarker)) return;
    g_unsetenv(SingleInstance::kRestartMarker);
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return;
    for (int attempt = 0; attempt < 100 && name_has_owner(bus, identifier); ++attempt)
        g_usleep(100 * 1000);
    g_object_unref(bus);
}

}  // namespace

SingleInstance::~SingleInstance() {
    if (application_) g_object_unref(application_);
}

gint SingleInstance::on_command_line(GApplication*, GApplicationCommandLine* command_line,
                                     gpointer self) {
    gint argc = 0;
    gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
    std::vector<std::string> args(argv, argv + argc);
    g_strfreev(argv);
    const gchar* cwd = g_application_command_line_get_cwd(command_line);
    static_cast<SingleInstance*>(self)->on_hand_over_(std::move(args), cwd ? cwd : "");
    return 0;
}

InstanceRole SingleInstance::claim(const std::string& identifier,
                                   const std::vector<std::string>& args, HandOver on_hand_over) {
    if (!g_application_id_is_valid(identifier.c_str())) return InstanceRole::Independent;
    wait_for_predecessor(identifier);

    GApplication* application =
        g_application_new(identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
    if (!g_application_register(application, nullptr, nullptr) ||
        !g_application_get_dbus_connection(application)) {
        // No session bus, or the name could not be had: run on without hand-overs.
        g_object_unref(application);
        return InstanceRole::Independent;
    }

    if (!g_application_get_is_remote(application)) {
        on_hand_over_ = std::move(on_hand_over);
        g_signal_connect(application, "command-line", G_CALLBACK(on_command_line), this);
        application_ = application;
        return InstanceRole::Primary;
    }

    // The running copy answers once it has taken the command line; any failure to reach it
    // comes back as a non-zero status.
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int status = g_application_run(application, static_cast<int>(args.size()), argv.data());
    g_object_unref(application);
    return status == 0 ? InstanceRole::HandedOver : InstanceRole::Independent;
}

void SingleInstance::release() {
    if (!application_) return;
    if (GDBusConnection* bus = g_application_get_dbus_connection(application_))
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
}

}  // namespace cpt::platform::gtk
