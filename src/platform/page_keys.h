#pragma once

#include <optional>
#include <string>

namespace cpt::platform {

// What the desktop's usual keys and mouse buttons do to the page in a window, where the engine
// does not do it itself.
enum class PageCommand {
    Back,
    Forward,
    Reload,
    ZoomIn,
    ZoomOut,
    ZoomReset,
    ToggleFullScreen,
    Undo,  // in the text field being edited
    Redo,
};

struct KeyPress {
    unsigned modifiers = 0;  // bit set of Modifier (platform/services.h)
    std::string key;         // the X key name of the unshifted key: "Left", "F5", "r", "equal"
};

std::optional<PageCommand> page_command_for_key(const KeyPress& press);

// The zoom level after a zoom command, one step of the usual ladder at a time (from 25 % to
// 500 %); ZoomReset gives 100 %. Any other command leaves `level` as it is.
double zoom_after(double level, PageCommand command);

// X button numbers: 8 is the mouse's back button, 9 its forward button.
std::optional<PageCommand> page_command_for_button(unsigned button);

}  // namespace cpt::platform
