/*
 * Sends page notifications to the desktop notification server on the session bus. notify opens or
 * reopens the bus, and until the server has answered GetCapabilities it queues notifications; the
 * answer sets whether bodies are escaped as markup and flushes the queue. Each notification
 * becomes a NotifyRequest, has its https image fetched first when it names one, and is sent
 * without waiting for the server's id. The cancellable shared by the capability call and the image
 * fetches is cancelled when the notifier is destroyed.
 */
#include "platform/gtk/freedesktop_notifier.h"

#include <cstdint>

#include "platform/gtk/app_icon.h"
#include "platform/gtk/notification_image.h"
#include "platform/gtk/session_bus.h"

namespace cpt::platform::gtk {
namespace {

// Let the server choose how long the notification stays.
constexpr gint32 kServerDefaultTimeout = -1;

// Large enough for the servers' biggest bubbles, small enough for a bus message.
constexpr int kImageDataSize = 64;

// Notifications kept while the server is asked what it can do; more are dropped.
constexpr std::size_t kMaxWaiting = 16;

constexpr const char* kServerName = "org.freedesktop.Notifications";
constexpr const char* kServerPath = "/org/freedesktop/Notifications";

// The notification image format: width, height, row stride, alpha, bits per sample, channels,
// pixels.
GVariant* image_data(GdkPixbuf* image) {
    // The pixels go as one byte array of the pixbuf's full length, with rows padded to the
    // rowstride, which is why the stride travels with them.
    GVariant* pixels =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, gdk_pixbuf_read_pixels(image),
                                  gdk_pixbuf_get_byte_length(image), sizeof(std::uint8_t));
    return g_variant_new("(iiibii@ay)", gdk_pixbuf_get_width(image), gdk_pixbuf_get_height(image),
                         gdk_pixbuf_get_rowstride(image), gdk_pixbuf_get_has_alpha(image),
                         gdk_pixbuf_get_bits_per_sample(image), gdk_pixbuf_get_n_channels(image),
                         pixels);
}

GVariant* notify_parameters(const NotifyRequest& request, GVariant* image) {
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    for (const auto& [key, value] : request.hints) {
        g_variant_builder_add(&hints, "{sv}", key.c_str(), g_variant_new_string(value.c_str()));
    }
    // A fetched image takes precedence; the built-in icon is loaded only when none was supplied
    // and the request asked for it.
    if (!image && request.embedded_icon_image) {
        if (GdkPixbuf* icon = app_icon_image(kImageDataSize)) image = image_data(icon);
    }
    if (image) g_variant_builder_add(&hints, "{sv}", "image-data", image);
    GVariantBuilder no_actions;
    g_variant_builder_init(&no_actions, G_VARIANT_TYPE("as"));
    // No actions are offered, replaces-id 0 makes each call a new notification, and the hints
    // carry the desktop-entry, sound-name and image-data entries.
    return g_variant_new("(susssasa{sv}i)", request.app_name.c_str(), 0u, request.app_icon.c_str(),
                         request.summary.c_str(), request.body.c_str(), &no_actions, &hints,
                         kServerDefaultTimeout);
}

std::string escaped_markup(const std::string& text) {
    Owned<gchar> escaped(g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size())));
    return escaped.get();
}

bool is_https_address(const std::string& icon) {
    return icon.starts_with("https://");
}

}  // namespace

NotifyRequest notify_request(const Notification& notification, const DesktopIdentity& identity,
                             bool body_markup) {
    NotifyRequest request;
    request.app_name = identity.name;
    request.summary = notification.title;
    const std::string body = notification.body.value_or("");
    // With body markup on, a body "a < b & c" is sent as "a &lt; b &amp; c", so the server shows
    // the characters rather than reading them as tags.
    request.body = body_markup ? escaped_markup(body) : body;
    // A non-https icon, such as a theme name or a file path, is passed as the application icon as
    // it stands; an https icon is fetched later instead.
    if (notification.icon && !is_https_address(*notification.icon)) {
        request.app_icon = *notification.icon;
    } else {
        // A path shows our icon on any server; the name only where the icon is installed.
        request.app_icon = identity.icon_path.empty() ? identity.identifier : identity.icon_path;
        // Servers show image-data before the icon name, which no theme has here.
        request.embedded_icon_image = identity.icon_path.empty();
        if (notification.icon) request.image_url = *notification.icon;
    }
    if (!identity.identifier.empty())
        request.hints.emplace_back("desktop-entry", identity.identifier);
    if (notification.sound) request.hints.emplace_back("sound-name", *notification.sound);
    return request;
}

FreedesktopNotifier::~FreedesktopNotifier() {
    g_cancellable_cancel(cancellable_.get());
}

bool FreedesktopNotifier::connected() {
    if (connection_ && !g_dbus_connection_is_closed(connection_.get())) return true;
    if (connection_) {
        // The bus went away: the next one may have another server, with other capabilities.
        connection_.reset();
        capabilities_ = Capabilities::Unknown;
    }
    auto bus = open_session_bus();
    if (!bus) return false;
    connection_ = std::move(*bus);
    return true;
}

void FreedesktopNotifier::notify(Notification notification) {
    if (!connected()) return;  // lost, as when no server runs; the next one tries again
    if (capabilities_ == Capabilities::Known) {
        post(notification);
        return;
    }
    // Queued notifications beyond 16 are dropped: while the capability call is in flight, the
    // seventeenth is lost. Only Unknown starts a call, so Asking never sends a second one.
    if (waiting_.size() < kMaxWaiting) waiting_.push_back(std::move(notification));
    if (capabilities_ == Capabilities::Unknown) ask_capabilities();
}

void FreedesktopNotifier::ask_capabilities() {
    capabilities_ = Capabilities::Asking;
    g_dbus_connection_call(connection_.get(), kServerName, kServerPath, kServerName,
                           "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
                           &FreedesktopNotifier::on_capabilities, this);
}

void FreedesktopNotifier::on_capabilities(GObject* connection, GAsyncResult* result,
                                          gpointer self) {
    OwnedError error;
    Owned<GVariant> reply(
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, error.out()));
    // A cancelled call means the notifier is being destroyed, so self must not be touched.
    if (error.matches(G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    auto* notifier = static_cast<FreedesktopNotifier*>(self);
    // A server that does not answer is taken to show plain text.
    notifier->body_markup_ = false;
    if (reply) {
        Owned<GVariant> capabilities(g_variant_get_child_value(reply.get(), 0));
        GVariantIter each;
        g_variant_iter_init(&each, capabilities.get());
        const gchar* capability = nullptr;
        while (g_variant_iter_next(&each, "&s", &capability)) {
            if (g_str_equal(capability, "body-markup")) notifier->body_markup_ = true;
        }
    }
    notifier->capabilities_ = Capabilities::Known;
    // Queued notifications go out in the order they came, all with the markup setting just
    // learned.
    for (const Notification& waiting : notifier->waiting_) notifier->post(waiting);
    notifier->waiting_.clear();
}

void FreedesktopNotifier::post(const Notification& notification) {
    NotifyRequest request = notify_request(notification, identity_, body_markup_);
    if (!request.image_url) {
        send(request, nullptr);
        return;
    }
    // The lambda keeps its own copy of the request, since it runs after post has returned; a
    // failed fetch sends the notification with the application's icon.
    fetch_notification_image(
        *request.image_url, cancellable_.get(),
        [this, request](GdkPixbuf* image) { send(request, image ? image_data(image) : nullptr); });
}

void FreedesktopNotifier::send(const NotifyRequest& request, GVariant* image) {
    // Checked again because an image fetch can finish after the bus has closed.
    if (!connected()) return;
    // No reply handler: the server's id is not needed, and a failed call only loses this
    // notification.
    g_dbus_connection_call(connection_.get(), kServerName, kServerPath, kServerName, "Notify",
                           notify_parameters(request, image), G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

}  // namespace cpt::platform::gtk
