#include "platform/gtk/network_watch.h"

namespace cpt::platform::gtk {

NetworkWatch::NetworkWatch(std::function<void()> on_back)
    : on_back_(std::move(on_back)),
      monitor_(retain(g_network_monitor_get_default())),
      available_(g_network_monitor_get_network_available(monitor_.get())),
      changed_(monitor_.get(), "network-changed", G_CALLBACK(on_changed), this) {}

// The monitor reports every change of routes; only a change from no network to some counts.
void NetworkWatch::on_changed(GNetworkMonitor*, gboolean available, gpointer self) {
    auto* watch = static_cast<NetworkWatch*>(self);
    const bool was_available = watch->available_;
    watch->available_ = available;
    if (available && !was_available) watch->on_back_();
}

}  // namespace cpt::platform::gtk
