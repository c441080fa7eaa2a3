#pragma once

#include <gio/gio.h>

#include <functional>

namespace cpt::platform::gtk {

// Calls `on_back` on the main thread each time the desktop reports that the network has become
// available again.
class NetworkWatch {
  public:
    explicit NetworkWatch(std::function<void()> on_back);
    ~NetworkWatch();
    NetworkWatch(const NetworkWatch&) = delete;
    NetworkWatch& operator=(const NetworkWatch&) = delete;

  private:
    static void on_changed(GNetworkMonitor* monitor, gboolean available, gpointer self);

    std::function<void()> on_back_;
    GNetworkMonitor* monitor_;
    gulong handler_ = 0;
    bool available_;
};

}  // namespace cpt::platform::gtk
