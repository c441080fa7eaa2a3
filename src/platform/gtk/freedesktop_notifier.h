#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/desktop_identity.h"
#include "platform/gtk/glib_ownership.h"
#include "platform/services.h"

namespace cpt::platform::gtk {

// The arguments of one org.freedesktop.Notifications.Notify call.
struct NotifyRequest {
    std::string app_name;
    std::string app_icon;
    std::string summary;
    std::string body;
    std::vector<std::pair<std::string, std::string>> hints;  // all string-valued
    bool embedded_icon_image = false;  // the compiled-in icon goes along as the image-data hint
    // An image to fetch and send as the image-data hint in place of the icon; without it, or
    // when it cannot be had, the notification shows the application's icon.
    std::optional<std::string> image_url;
};

// `body_markup`: the server renders the body as markup, so the page's text is escaped to show
// as written.
NotifyRequest notify_request(const Notification& notification, const DesktopIdentity& identity,
                             bool body_markup);

// Desktop notifications through the notification server on the session bus. Posting never
// waits for the server, and a missing server or bus only loses the notification; a bus that
// comes back is used again.
class FreedesktopNotifier : public platform::Notifier {
  public:
    FreedesktopNotifier() = default;
    ~FreedesktopNotifier() override;
    FreedesktopNotifier(const FreedesktopNotifier&) = delete;
    FreedesktopNotifier& operator=(const FreedesktopNotifier&) = delete;

    void notify(Notification notification) override;

    // How notifications are signed on the desktop; set before the first one.
    void set_identity(DesktopIdentity identity) { identity_ = std::move(identity); }

  private:
    enum class Capabilities { Unknown, Asking, Known };

    bool connected();
    void ask_capabilities();
    void post(const Notification& notification);
    void send(const NotifyRequest& request, GVariant* image);
    static void on_capabilities(GObject* connection, GAsyncResult* result, gpointer self);

    DesktopIdentity identity_;
    OwnedObject<GDBusConnection> connection_;
    // Cancelled when the notifier goes, so that no answer reaches it afterwards.
    OwnedObject<GCancellable> cancellable_{g_cancellable_new()};
    Capabilities capabilities_ = Capabilities::Unknown;
    bool body_markup_ = false;
    // Notifications posted before the server has said whether it renders markup.
    std::vector<Notification> waiting_;
};

}  // namespace cpt::platform::gtk
