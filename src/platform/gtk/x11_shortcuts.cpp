#include "platform/gtk/x11_shortcuts.h"

namespace cpt::platform::gtk {

X11ShortcutService::~X11ShortcutService() = default;

Result<void> X11ShortcutService::register_shortcut(const Shortcut&,
                                                   std::function<void(ShortcutState)>) {
    return fail("global shortcuts are not available yet");
}

}  // namespace cpt::platform::gtk
