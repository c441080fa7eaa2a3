/*
 * Files finished web-view downloads and tells the user about them. A download is written into a
 * staging folder, then finished moves it to the download folder while failed deletes it; each
 * writes one log line and posts a desktop notification. The first notification opens the session
 * bus and subscribes to the notification server's signals, and the ids the server returns map to
 * the folder a click opens until the server reports the notification closed.
 */
#include "platform/gtk/download_center.h"

#include <memory>

#include "downloads/download_filing.h"
#include "downloads/download_name.h"
#include "downloads/download_report.h"
#include "logging/logging.h"
#include "platform/gtk/desktop_identity.h"
#include "platform/gtk/session_bus.h"

namespace cpt::platform::gtk {

namespace {

constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
// The action a server invokes when the notification itself is clicked.
constexpr const char* kDefaultAction = "default";

// Passes the XDG download directory only when GLib knows one, leaving download_folder_for to fall
// back on the home directory.
std::filesystem::path desktop_download_folder() {
    const gchar* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return downloads::download_folder_for(
        g_get_home_dir(), xdg ? std::optional<std::filesystem::path>(xdg) : std::nullopt);
}

// Carries the center and its own copy of the folder through the asynchronous Notify call, since
// the caller's path reference is gone by the time the reply arrives.
struct NotifyCall {
    DownloadCenter* center;
    std::filesystem::path folder;
};

}  // namespace

// staging_ is derived from folder_, which is declared first and so initialised first; reordering
// the two members would break this.
DownloadCenter::DownloadCenter(DesktopIdentity identity)
    : identity_(std::move(identity)),
      folder_(desktop_download_folder()),
      staging_(downloads::staging_folder(folder_)) {}

// The subscription holds a raw pointer to this object, so it must end with it.
DownloadCenter::~DownloadCenter() {
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

Result<std::filesystem::path> DownloadCenter::staging_folder() {
    std::error_code error;
    // Runs on every call, so a staging folder removed while the shell runs is recreated; an
    // existing folder is not an error.
    std::filesystem::create_directories(staging_, error);
    if (error) return fail("cannot create " + staging_.string() + ": " + error.message());
    return staging_;
}

Result<std::filesystem::path> DownloadCenter::staging_file(std::string_view token) {
    CPT_TRY(auto folder, staging_folder());
    return folder / downloads::safe_file_name(token);
}

void DownloadCenter::finished(const std::filesystem::path& staged,
                              std::string_view suggested_name) {
    auto saved =
        downloads::file_download(staged, folder_, downloads::safe_file_name(suggested_name));
    // A failed move is reported as a failure of the download, which also deletes the staged file.
    if (!saved) return failed(staged, suggested_name, saved.error());
    const downloads::DownloadReport report = downloads::saved_report(*saved);
    logging::info(logging::kShellTarget, report.log_line);
    notify(report.title, report.body, saved->parent_path());
}

void DownloadCenter::failed(const std::filesystem::path& staged, std::string_view suggested_name,
                            std::string_view reason) {
    downloads::discard_download(staged);
    const downloads::DownloadReport report =
        downloads::failed_report(downloads::safe_file_name(suggested_name), reason);
    logging::info(logging::kShellTarget, report.log_line);
    notify(report.title, report.body, folder_);
}

void DownloadCenter::notify(const std::string& title, const std::string& body,
                            const std::filesystem::path& show_on_click) {
    if (!bus_) {
        // Without a bus or a server the notification is lost; the log line stands.
        auto bus = open_session_bus();
        if (!bus) return;
        bus_ = std::move(*bus);
        subscription_ = g_dbus_connection_signal_subscribe(
            bus_.get(), nullptr, kNotifications, nullptr, kNotificationsPath, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, &on_signal, this, nullptr);
    }
    const DesktopIdentity& identity = identity_;
    GVariantBuilder actions;
    // Notification actions are identifier and label pairs, so this is the single action "default"
    // labelled Show in Folder, invoked by a click on the notification and by its button where the
    // server shows one.
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&actions, "s", kDefaultAction);
    g_variant_builder_add(&actions, "s", "Show in Folder");
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    if (!identity.identifier.empty())
        g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                              g_variant_new_string(identity.identifier.c_str()));
    const std::string icon = identity.icon_path.empty() ? identity.identifier : identity.icon_path;
    // Replaces-id 0 asks for a new notification and timeout -1 leaves expiry to the server.
    g_dbus_connection_call(
        bus_.get(), kNotifications, kNotificationsPath, kNotifications, "Notify",
        g_variant_new("(susssasa{sv}i)", identity.name.c_str(), 0u, icon.c_str(), title.c_str(),
                      body.c_str(), &actions, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        [](GObject* bus, GAsyncResult* result, gpointer data) {
            std::unique_ptr<NotifyCall> call(static_cast<NotifyCall*>(data));
            Owned<GVariant> reply(
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr));
            // Without a reply there is no id to remember, so nothing is recorded.
            if (!reply) return;
            guint32 id = 0;
            g_variant_get(reply.get(), "(u)", &id);
            call->center->shown_[id] = call->folder;
        },
        new NotifyCall{this, show_on_click});
}

void DownloadCenter::on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* signal, GVariant* parameters, gpointer self) {
    auto* center = static_cast<DownloadCenter*>(self);
    const std::string name = signal;
    // Any action on a remembered id opens its folder; the action name is not checked, and ids of
    // other applications' notifications are ignored because they are not in shown_.
    if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        guint32 id = 0;
        const gchar* action = nullptr;
        g_variant_get(parameters, "(u&s)", &id, &action);
        auto shown = center->shown_.find(id);
        if (shown == center->shown_.end()) return;
        // The file manager is the user's; if it does not start there is nothing more to do.
        static_cast<void>(center->opener_.open_path(shown->second.string()));
    } else if (name == "NotificationClosed" &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        guint32 id = 0, reason = 0;
        g_variant_get(parameters, "(uu)", &id, &reason);
        // Entries leave the map only here, whatever the close reason, so a clicked notification
        // stays clickable until it is closed.
        center->shown_.erase(id);
    }
}

}  // namespace cpt::platform::gtk
