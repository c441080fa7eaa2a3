#pragma once

#include <gio/gio.h>

#include <memory>

#include "platform/services.h"

namespace cpt::platform::gtk {

class SniItem;

// Tray icons as StatusNotifierItems on the session bus, with their menus exported over dbusmenu.
// The bus is opened on the first create(); a desktop without a tray host is not an error: the
// item registers whenever a host appears.
class SniTrayService : public platform::TrayService {
public:
    SniTrayService();
    ~SniTrayService() override;
    SniTrayService(const SniTrayService&) = delete;
    SniTrayService& operator=(const SniTrayService&) = delete;

    Result<std::shared_ptr<TrayIcon>> create(TrayOptions options) override;

private:
    Result<GDBusConnection*> connection();

    GDBusConnection* connection_ = nullptr;
    int items_created_ = 0;
};

}  // namespace cpt::platform::gtk
