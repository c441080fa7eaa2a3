#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <vector>

#include "platform/gtk/glib_ownership.h"
#include "platform/services.h"

namespace cpt::platform::gtk {

// Global shortcuts as passive key grabs on the X root window. Keys are named by position (W3C
// code), so a shortcut stays on the same physical key whatever the keyboard layout. Works
// only where GDK talks to an X server (X11 sessions, and X applications under Xwayland).
class X11ShortcutService : public platform::ShortcutService {
  public:
    X11ShortcutService() = default;
    ~X11ShortcutService() override;
    X11ShortcutService(const X11ShortcutService&) = delete;
    X11ShortcutService& operator=(const X11ShortcutService&) = delete;

    Result<void> register_shortcut(const Shortcut& shortcut,
                                   std::function<void(ShortcutState)> handler) override;

  private:
    struct Grab {
        unsigned keycode = 0;
        unsigned modifiers = 0;  // X modifier mask, without Caps Lock and Num Lock
        std::function<void(ShortcutState)> handler;
        bool down = false;  // held keys repeat their presses; only the first one counts
    };

    static GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent* event, gpointer self);
    bool deliver(unsigned keycode, unsigned state, bool pressed);

    OwnedObject<GdkDisplay> display_;  // the display the grabs were made on
    std::vector<Grab> grabs_;
};

}  // namespace cpt::platform::gtk
