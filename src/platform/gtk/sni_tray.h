#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/gtk/desktop_identity.h"
#include "platform/gtk/glib_ownership.h"
#include "platform/services.h"

namespace cpt::platform::gtk {

// Pixels of an image in the StatusNotifierItem icon format: ARGB32, each pixel's bytes in
// network order (A, R, G, B), rows without padding. `rgba` holds `height` rows of
// `row_stride` bytes, 8-bit R, G, B, A per pixel.
std::vector<std::uint8_t> sni_pixmap_pixels(std::span<const std::uint8_t> rgba, int width,
                                            int height, int row_stride);

// Tray icons as StatusNotifierItems on the session bus, with their menus published over
// dbusmenu. The bus is opened by the first create(). A desktop without a tray host is not an
// error: the item registers whenever a host's watcher appears, and again after it restarts.
class SniTrayService : public platform::TrayService {
  public:
    SniTrayService() = default;
    SniTrayService(const SniTrayService&) = delete;
    SniTrayService& operator=(const SniTrayService&) = delete;

    // One icon at a time: the item's object path is fixed by the protocol.
    Result<std::shared_ptr<TrayIcon>> create(TrayOptions options) override;

    // How the items are known on the desktop; set before the first create().
    void set_identity(DesktopIdentity identity) { identity_ = std::move(identity); }

  private:
    DesktopIdentity identity_;
    OwnedObject<GDBusConnection> connection_;
    std::weak_ptr<TrayIcon> icon_;
};

}  // namespace cpt::platform::gtk
