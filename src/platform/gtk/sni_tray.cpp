#include "platform/gtk/sni_tray.h"

namespace cpt::platform::gtk {

SniTrayService::SniTrayService() = default;
SniTrayService::~SniTrayService() {
    if (connection_) g_object_unref(connection_);
}

Result<std::shared_ptr<TrayIcon>> SniTrayService::create(TrayOptions) {
    return fail("tray icons are not available yet");
}

}  // namespace cpt::platform::gtk
