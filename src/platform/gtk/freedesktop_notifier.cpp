#include "platform/gtk/freedesktop_notifier.h"

namespace cpt::platform::gtk {

FreedesktopNotifier::~FreedesktopNotifier() {
    if (connection_) g_object_unref(connection_);
}

void FreedesktopNotifier::notify(Notification) {}

}  // namespace cpt::platform::gtk
