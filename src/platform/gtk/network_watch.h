#pragma once

#include <gio/gio.h>

#include <functional>

#include "platform/gtk/glib_ownership.h"

namespace cpt::platform::gtk {

// Calls `on_back` on the main thread each time the desktop reports that the network has become
// available again.
class NetworkWatch {
  public:
    explicit NetworkWatch(std::function<void()> on_back);
    NetworkWatch(const NetworkWatch&) = delete;
    NetworkWatch& operator=(const NetworkWatch&) = delete;

  private:
    static void on_changed(GNetworkMonitor* monitor, gboolean available, gpointer self);

    std::function<void()> on_back_;
    OwnedObject<GNetworkMonitor> monitor_;
    bool available_;
    SignalConnection changed_;
};

}  // namespace cpt::platform::gtk
