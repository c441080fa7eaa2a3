/*
 * Turns desktop key presses and mouse buttons into page commands, and steps zoom levels.
 * page_command_for_key scans a fixed binding table in order and returns the first entry whose key
 * name and modifiers match. Zoom and reload entries ignore Shift. zoom_after walks a fixed ladder
 * from 0.25 to 5.0, and page_command_for_button maps X buttons 8 and 9 to Back and Forward.
 */
#include "platform/page_keys.h"

#include <array>
#include <utility>

#include "platform/services.h"

namespace cpt::platform {

namespace {

constexpr unsigned kShift = static_cast<unsigned>(Modifier::Shift);
constexpr unsigned kControl = static_cast<unsigned>(Modifier::Control);
constexpr unsigned kAlt = static_cast<unsigned>(Modifier::Alt);

struct Binding {
    unsigned modifiers;
    std::string_view key;
    PageCommand command;
};

// Zoom keys take Shift as it comes: "+" is a shifted key on many layouts.
constexpr std::array<Binding, 20> kBindings = {{
    {kAlt, "Left", PageCommand::Back},
    {kAlt, "Right", PageCommand::Forward},
    {0, "Back", PageCommand::Back},
    {0, "Forward", PageCommand::Forward},
    {0, "F5", PageCommand::Reload},
    {kControl, "r", PageCommand::Reload},
    {kControl, "F5", PageCommand::Reload},
    {0, "Reload", PageCommand::Reload},
    {kControl, "plus", PageCommand::ZoomIn},
    {kControl, "equal", PageCommand::ZoomIn},
    {kControl, "KP_Add", PageCommand::ZoomIn},
    {kControl, "minus", PageCommand::ZoomOut},
    {kControl, "underscore", PageCommand::ZoomOut},
    {kControl, "KP_Subtract", PageCommand::ZoomOut},
    {kControl, "0", PageCommand::ZoomReset},
    {kControl, "KP_0", PageCommand::ZoomReset},
    {0, "F11", PageCommand::ToggleFullScreen},
    {kControl, "z", PageCommand::Undo},
    {kControl | kShift, "z", PageCommand::Redo},
    {kControl, "y", PageCommand::Redo},
}};

constexpr std::array<double, 17> kZoomLevels = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                                1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};

// Shift is dropped from the press before comparing for these commands, so Shift+F5 still reloads
// and Control+Shift+"equal" still zooms in.
bool takes_any_shift(PageCommand command) {
    return command == PageCommand::ZoomIn || command == PageCommand::ZoomOut ||
           command == PageCommand::ZoomReset || command == PageCommand::Reload;
}

}  // namespace

std::optional<PageCommand> page_command_for_key(const KeyPress& press) {
    for (const Binding& binding : kBindings) {
        if (binding.key != press.key) continue;
        const unsigned modifiers =
            takes_any_shift(binding.command) ? press.modifiers & ~kShift : press.modifiers;
        // Undo and Redo keep Shift: Control+z gives Undo and Control+Shift+z gives Redo, because
        // their masks differ exactly.
        if (modifiers == binding.modifiers) return binding.command;
    }
    return std::nullopt;
}

double zoom_after(double level, PageCommand command) {
    // A level between two steps (restored from an older run, say) moves to the next one.
    constexpr double kSlack = 0.001;
    switch (command) {
        case PageCommand::ZoomIn:
            for (double step : kZoomLevels)
                if (step > level + kSlack) return step;
            // At the top the level stays at 5.0, and a level above 5.0 comes back to 5.0. ZoomOut
            // likewise bottoms out at 0.25.
            return kZoomLevels.back();
        case PageCommand::ZoomOut:
            for (auto step = kZoomLevels.rbegin(); step != kZoomLevels.rend(); ++step)
                if (*step < level - kSlack) return *step;
            return kZoomLevels.front();
        case PageCommand::ZoomReset:
            return 1.0;
        default:
            // Commands other than the zoom commands leave the level unchanged.
            return level;
    }
}

std::optional<PageCommand> page_command_for_button(unsigned button) {
    if (button == 8) return PageCommand::Back;
    if (button == 9) return PageCommand::Forward;
    return std::nullopt;
}

}  // namespace cpt::platform
