/*
 * Registers global shortcuts as passive key grabs on the X root window and passes matching key
 * events to their handlers. register_shortcut turns a W3C key code into an X keycode and modifier
 * mask. It grabs that key once for each Caps Lock/Num Lock combination, and after the first
 * successful registration it retains the display and installs one root-window filter.
 * on_root_event hands key presses and releases to deliver, which finds the matching grab and
 * tracks whether its key is held. The destructor removes the filter and releases every grab
 * variant, but only while the display is still open.
 */
#include "platform/gtk/x11_shortcuts.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <array>
#include <string>

#include "platform/gtk/keycodes.h"

namespace cpt::platform::gtk {
namespace {

// X numbers keys by their evdev code plus 8 (X keycodes start at 8).
constexpr unsigned kXKeycodeOffset = 8;

// Caps Lock and Num Lock must not stop a shortcut, so each grab is made with every
// combination of the two.
constexpr unsigned kLockMasks = LockMask | Mod2Mask;
constexpr std::array<unsigned, 4> kLockVariants = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// Alt is taken as Mod1 and Super as Mod4. Any bits beyond the four Modifier values are dropped.
unsigned x_modifier_mask(unsigned modifiers) {
    unsigned mask = 0;
    if (modifiers & static_cast<unsigned>(Modifier::Shift)) mask |= ShiftMask;
    if (modifiers & static_cast<unsigned>(Modifier::Control)) mask |= ControlMask;
    if (modifiers & static_cast<unsigned>(Modifier::Alt)) mask |= Mod1Mask;
    if (modifiers & static_cast<unsigned>(Modifier::Super)) mask |= Mod4Mask;
    return mask;
}

}  // namespace

X11ShortcutService::~X11ShortcutService() {
    // display_ is set only after a registration fully succeeds, so a null display_ means no grab
    // and no filter to undo.
    if (!display_) return;
    if (!gdk_display_is_closed(display_.get())) {
        gdk_window_remove_filter(
            gdk_screen_get_root_window(gdk_display_get_default_screen(display_.get())),
            &X11ShortcutService::on_root_event, this);
        Display* xdisplay = GDK_DISPLAY_XDISPLAY(display_.get());
        Window root = DefaultRootWindow(xdisplay);
        for (const Grab& grab : grabs_) {
            for (unsigned lock : kLockVariants) {
                XUngrabKey(xdisplay, static_cast<int>(grab.keycode), grab.modifiers | lock, root);
            }
        }
        XFlush(xdisplay);
    }
}

Result<void> X11ShortcutService::register_shortcut(const Shortcut& shortcut,
                                                   std::function<void(ShortcutState)> handler) {
    const std::string combination = describe_key_combination(shortcut.modifiers, shortcut.code);
    GdkDisplay* display = gdk_display_get_default();
    if (!display) {
        return fail("the key combination " + combination +
                    " cannot be registered: there is no display");
    }
    if (!GDK_IS_X11_DISPLAY(display)) {
        return fail("the key combination " + combination +
                    " cannot be registered: global shortcuts need an X11 display, and this "
                    "session's display server does not offer one");
    }
    const std::optional<unsigned> evdev = evdev_code(shortcut.code);
    if (!evdev) {
        return fail("the key combination " + combination + " cannot be registered: \"" +
                    shortcut.code + "\" is not a known key code");
    }
    // For example, an evdev code of 30 becomes X keycode 38.
    const unsigned keycode = *evdev + kXKeycodeOffset;
    const unsigned modifiers = x_modifier_mask(shortcut.modifiers);
    // Duplicates are judged on the resulting keycode and mask, so two code strings that map to the
    // same evdev code count as the same combination.
    for (const Grab& grab : grabs_) {
        if (grab.keycode == keycode && grab.modifiers == modifiers) {
            return fail("the key combination " + combination + " is already registered");
        }
    }

    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    Window root = DefaultRootWindow(xdisplay);
    // Another client's grab is refused asynchronously with BadAccess; trapping and syncing each
    // grab tells us at once, so the caller learns which combination is taken.
    std::vector<unsigned> granted;
    // Each variant is trapped and synced on its own. When one is refused, the variants already
    // granted are released, so no partial grab is left behind.
    for (unsigned lock : kLockVariants) {
        gdk_x11_display_error_trap_push(display);
        XGrabKey(xdisplay, static_cast<int>(keycode), modifiers | lock, root, False, GrabModeAsync,
                 GrabModeAsync);
        const int error = gdk_x11_display_error_trap_pop(display);
        if (error == 0) {
            granted.push_back(lock);
            continue;
        }
        for (unsigned taken : granted) {
            XUngrabKey(xdisplay, static_cast<int>(keycode), modifiers | taken, root);
        }
        XFlush(xdisplay);
        if (error == BadAccess) {
            return fail("the key combination " + combination +
                        " is already taken by another application");
        }
        return fail("the key combination " + combination + " could not be registered (X error " +
                    std::to_string(error) + ")");
    }

    // The filter is added only once, on the display used for the first grab; later registrations
    // reuse it.
    if (!display_) {
        display_ = retain(display);
        gdk_window_add_filter(gdk_screen_get_root_window(gdk_display_get_default_screen(display)),
                              &X11ShortcutService::on_root_event, this);
    }
    grabs_.push_back(Grab{keycode, modifiers, std::move(handler)});
    return success();
}

GdkFilterReturn X11ShortcutService::on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer self) {
    const auto* event = static_cast<const XEvent*>(xevent);
    // Every event other than a key press or release goes on to GDK untouched.
    if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
    const bool handled = static_cast<X11ShortcutService*>(self)->deliver(
        event->xkey.keycode, event->xkey.state, event->type == KeyPress);
    // Removing a handled event keeps GDK from processing that key any further.
    return handled ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

bool X11ShortcutService::deliver(unsigned keycode, unsigned state, bool pressed) {
    // Lock and Num Lock bits are cleared, and so is anything outside the four grabbed modifiers.
    // For example, Control|LockMask|Mod2Mask becomes ControlMask, which matches a grab made for
    // Control alone.
    const unsigned modifiers =
        state & ~kLockMasks & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
    for (Grab& grab : grabs_) {
        if (grab.keycode != keycode) continue;
        // A release may come after a modifier was let go first; it still ends the press.
        if (!pressed) {
            if (!grab.down) continue;
            grab.down = false;
            // Registering during the call could make grabs_ reallocate and destroy the function
            // while it runs, so a copy is called instead.
            const auto handler = grab.handler;  // the handler may register further shortcuts
            handler(ShortcutState::Released);
            return true;
        }
        if (grab.modifiers != modifiers) continue;
        // Auto-repeat presses of a key already held are consumed without calling the handler
        // again.
        if (grab.down) return true;
        grab.down = true;
        const auto handler = grab.handler;
        handler(ShortcutState::Pressed);
        return true;
    }
    // Nothing matched, so the event goes on to GDK.
    return false;
}

}  // namespace cpt::platform::gtk
