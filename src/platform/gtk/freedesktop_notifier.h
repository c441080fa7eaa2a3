#pragma once

#include <gio/gio.h>

#include "platform/services.h"

namespace cpt::platform::gtk {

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
