#pragma once

#include <functional>
#include <vector>

#include "platform/services.h"

namespace cpt::platform::gtk {

// Global shortcuts as key grabs on the X root window. Keys are named by position (W3C code),
// so a shortcut stays on the same physical key whatever the keyboard layout.
class X11ShortcutService : public platform::ShortcutService {
public:
    X11ShortcutService() = default;
    ~X11ShortcutService() override;
    X11ShortcutService(const X11ShortcutService&) = delete;
    X11ShortcutService& operator=(const X11ShortcutService&) = delete;

    Result<void> register_shortcut(const Shortcut& shortcut,
                                   std::function<void(ShortcutState)> handler) override;

    struct Grab {
        unsigned keycode = 0;
        unsigned modifiers = 0;  // X modifier mask without the lock variants
        std::function<void(ShortcutState)> handler;
    };

private:
    std::vector<Grab> grabs_;
    bool filter_installed_ = false;
};

}  // namespace cpt::platform::gtk
