/*
 * Implements SignalConnection, which keeps a handler id together with a weak reference to the
 * instance it was connected on, so disconnecting first checks that the instance still lives. A
 * move empties the source, so only one holder ever disconnects a given handler.
 */
#include "platform/gtk/glib_ownership.h"

namespace cpt::platform::gtk {

SignalConnection::SignalConnection() {
    g_weak_ref_init(&instance_, nullptr);
}

SignalConnection::SignalConnection(gpointer instance, const char* signal, GCallback handler,
                                   gpointer data)
    : handler_(g_signal_connect(instance, signal, handler, data)) {
    g_weak_ref_init(&instance_, instance);
}

SignalConnection::SignalConnection(SignalConnection&& other) noexcept
    : handler_(std::exchange(other.handler_, 0)) {
    // A strong reference is held while the weak reference is copied, so the instance cannot be
    // finalized in between; OwnedObject drops it at the end of the scope.
    OwnedObject<GObject> instance(static_cast<GObject*>(g_weak_ref_get(&other.instance_)));
    g_weak_ref_init(&instance_, instance.get());
    g_weak_ref_set(&other.instance_, nullptr);
}

SignalConnection& SignalConnection::operator=(SignalConnection&& other) noexcept {
    if (this == &other) return *this;
    // Any handler this one held ends before it takes over the other's.
    disconnect();
    OwnedObject<GObject> instance(static_cast<GObject*>(g_weak_ref_get(&other.instance_)));
    g_weak_ref_set(&instance_, instance.get());
    g_weak_ref_set(&other.instance_, nullptr);
    handler_ = std::exchange(other.handler_, 0);
    return *this;
}

SignalConnection::~SignalConnection() {
    disconnect();
    g_weak_ref_clear(&instance_);
}

void SignalConnection::disconnect() {
    const gulong handler = std::exchange(handler_, 0);
    OwnedObject<GObject> instance(static_cast<GObject*>(g_weak_ref_get(&instance_)));
    g_weak_ref_set(&instance_, nullptr);
    // Code that ends every handler of its data at once may have ended this one already.
    if (instance && handler && g_signal_handler_is_connected(instance.get(), handler))
        g_signal_handler_disconnect(instance.get(), handler);
}

}  // namespace cpt::platform::gtk
