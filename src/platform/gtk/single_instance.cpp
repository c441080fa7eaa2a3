#include "platform/gtk/single_instance.h"

#include <algorithm>

#include "platform/gtk/session_bus.h"

namespace cpt::platform::gtk {

namespace {

bool name_has_owner(GDBusConnection* bus, const std::string& name) {
    Owned<GVariant> reply(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply.get(), "(b)", &owned);
    return owned;
}

// The predecessor of a restart gives its name up as it ends; the bus may notice that a little
// after this copy starts, so wait for the name to be free rather than hand over to a copy that
// is going away.
void wait_for_predecessor(const std::string& identifier) {
    if (!g_getenv(SingleInstance::kRestartMarker)) return;
    g_unsetenv(SingleInstance::kRestartMarker);
    auto bus = open_session_bus();
    if (!bus) return;
    for (int attempt = 0; attempt < 100 && name_has_owner(bus->get(), identifier); ++attempt)
        g_usleep(100 * 1000);
}

// The running copy's application object, addressed the way the bus rendezvous names it.
std::string object_path(const std::string& identifier) {
    std::string path = "/" + identifier;
    std::replace(path.begin(), path.end(), '.', '/');
    std::replace(path.begin(), path.end(), '-', '_');
    return path;
}

// Calls the running copy's command-line method directly rather than through the application's
// own option parsing, which would act on some arguments itself instead of passing them on.
// The running copy answers once it has taken the command line.
bool send_command_line(GApplication* application, const std::string& identifier,
                       const std::vector<std::string>& args) {
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("aay"));
    for (const std::string& arg : args)
        g_variant_builder_add_value(&arguments, g_variant_new_bytestring(arg.c_str()));
    GVariantBuilder platform_data;
    g_variant_builder_init(&platform_data, G_VARIANT_TYPE_VARDICT);
    Owned<gchar> cwd(g_get_current_dir());
    g_variant_builder_add(&platform_data, "{sv}", "cwd", g_variant_new_bytestring(cwd.get()));

    std::string path = object_path(identifier);
    Owned<GVariant> reply(g_dbus_connection_call_sync(
        g_application_get_dbus_connection(application), identifier.c_str(), path.c_str(),
        "org.gtk.Application", "CommandLine",
        g_variant_new("(oaaya{sv})", (path + "/CommandLine").c_str(), &arguments, &platform_data),
        G_VARIANT_TYPE("(i)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
    if (!reply) return false;
    gint status = 1;
    g_variant_get(reply.get(), "(i)", &status);
    return status == 0;
}

}  // namespace

gint SingleInstance::on_command_line(GApplication*, GApplicationCommandLine* command_line,
                                     gpointer self) {
    gint argc = 0;
    Owned<gchar*> argv(g_application_command_line_get_arguments(command_line, &argc));
    std::vector<std::string> args(argv.get(), argv.get() + argc);
    const gchar* cwd = g_application_command_line_get_cwd(command_line);
    static_cast<SingleInstance*>(self)->on_hand_over_(std::move(args), cwd ? cwd : "");
    return 0;
}

InstanceRole SingleInstance::claim(const std::string& identifier,
                                   const std::vector<std::string>& args, HandOver on_hand_over) {
    if (!g_application_id_is_valid(identifier.c_str())) return InstanceRole::Independent;
    wait_for_predecessor(identifier);

    OwnedObject<GApplication> application(
        g_application_new(identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
    if (!g_application_register(application.get(), nullptr, nullptr) ||
        !g_application_get_dbus_connection(application.get())) {
        // No session bus, or the name could not be had: run on without hand-overs.
        return InstanceRole::Independent;
    }

    never_exit_on_close(g_application_get_dbus_connection(application.get()));
    if (!g_application_get_is_remote(application.get())) {
        on_hand_over_ = std::move(on_hand_over);
        command_line_ =
            SignalConnection(application.get(), "command-line", G_CALLBACK(on_command_line), this);
        application_ = std::move(application);
        return InstanceRole::Primary;
    }

    bool handed_over = send_command_line(application.get(), identifier, args);
    return handed_over ? InstanceRole::HandedOver : InstanceRole::Independent;
}

void SingleInstance::release() {
    if (!application_) return;
    if (GDBusConnection* bus = g_application_get_dbus_connection(application_.get()))
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
}

}  // namespace cpt::platform::gtk
