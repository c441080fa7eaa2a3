#pragma once

#include <gio/gio.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/desktop_identity.h"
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
};

NotifyRequest notify_request(const Notification& notification, const DesktopIdentity& identity);

// Desktop notifications through the notification server on the session bus. Posting never
// waits for the server, and a missing server only loses the notification.
class FreedesktopNotifier : public platform::Notifier {
  public:
    FreedesktopNotifier() = default;
    ~FreedesktopNotifier() override;
    FreedesktopNotifier(const FreedesktopNotifier&) = delete;
    FreedesktopNotifier& operator=(const FreedesktopNotifier&) = delete;

    void notify(Notification notification) override;

  private:
    GDBusConnection* connection_ = nullptr;
};

}  // namespace cpt::platform::gtk
