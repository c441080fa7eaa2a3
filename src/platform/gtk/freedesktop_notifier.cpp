#include "platform/gtk/freedesktop_notifier.h"

#include <cstdint>

#include "platform/gtk/app_icon.h"

namespace cpt::platform::gtk {
namespace {

// Let the server choose how long the notification stays.
constexpr gint32 kServerDefaultTimeout = -1;

// Large enough for the servers' biggest bubbles, small enough for a bus message.
constexpr int kImageDataSize = 64;

// The notification image format: width, height, row stride, alpha, bits per sample, channels,
// pixels.
GVariant* image_data(GdkPixbuf* image) {
    GVariant* pixels =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, gdk_pixbuf_read_pixels(image),
                                  gdk_pixbuf_get_byte_length(image), sizeof(std::uint8_t));
    return g_variant_new("(iiibii@ay)", gdk_pixbuf_get_width(image), gdk_pixbuf_get_height(image),
                         gdk_pixbuf_get_rowstride(image), gdk_pixbuf_get_has_alpha(image),
                         gdk_pixbuf_get_bits_per_sample(image), gdk_pixbuf_get_n_channels(image),
                         pixels);
}

GVariant* notify_parameters(const NotifyRequest& request) {
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    for (const auto& [key, value] : request.hints) {
        g_variant_builder_add(&hints, "{sv}", key.c_str(), g_variant_new_string(value.c_str()));
    }
    if (request.embedded_icon_image) {
        if (GdkPixbuf* image = app_icon_image(kImageDataSize))
            g_variant_builder_add(&hints, "{sv}", "image-data", image_data(image));
    }
    GVariantBuilder no_actions;
    g_variant_builder_init(&no_actions, G_VARIANT_TYPE("as"));
    return g_variant_new("(susssasa{sv}i)", request.app_name.c_str(), 0u, request.app_icon.c_str(),
                         request.summary.c_str(), request.body.c_str(), &no_actions, &hints,
                         kServerDefaultTimeout);
}

}  // namespace

NotifyRequest notify_request(const Notification& notification, const DesktopIdentity& identity) {
    NotifyRequest request;
    request.app_name = identity.name;
    request.summary = notification.title;
    request.body = notification.body.value_or("");
    if (notification.icon) {
        request.app_icon = *notification.icon;
    } else {
        // A path shows our icon on any server; the name only where the icon is installed.
        request.app_icon = identity.icon_path.empty() ? identity.identifier : identity.icon_path;
        // Servers show image-data before the icon name, which no theme has here.
        request.embedded_icon_image = identity.icon_path.empty();
    }
    if (!identity.identifier.empty())
        request.hints.emplace_back("desktop-entry", identity.identifier);
    if (notification.sound) request.hints.emplace_back("sound-name", *notification.sound);
    return request;
}

FreedesktopNotifier::~FreedesktopNotifier() {
    if (connection_) g_object_unref(connection_);
}

void FreedesktopNotifier::notify(Notification notification) {
    if (!connection_) {
        // Without a bus the notification is lost, as when no server runs; the next one retries.
        connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!connection_) return;
    }
    const NotifyRequest request = notify_request(notification, desktop_identity());
    g_dbus_connection_call(connection_, "org.freedesktop.Notifications",
                           "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                           "Notify", notify_parameters(request), G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

}  // namespace cpt::platform::gtk
