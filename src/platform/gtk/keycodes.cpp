/*
 * Translates W3C key codes, the names of physical key positions, into Linux evdev key numbers
 * through a fixed table, and builds readable shortcut labels such as Control+Shift+K from a
 * modifier bit set and a code. A code that is not in the table gets no evdev number, but its label
 * still uses the code as it stands.
 */
#include "platform/gtk/keycodes.h"

#include <array>
#include <utility>

#include "platform/services.h"

namespace cpt::platform::gtk {
namespace {

// One table row: a W3C code and the evdev number of the same physical key.
struct KeyPosition {
    std::string_view code;
    unsigned evdev;
};

// From the evdev input-event codes; the W3C names of the keys of a full PC keyboard.
constexpr auto kKeyPositions = std::to_array<KeyPosition>({
    {"Escape", 1},
    {"Digit1", 2},
    {"Digit2", 3},
    {"Digit3", 4},
    {"Digit4", 5},
    {"Digit5", 6},
    {"Digit6", 7},
    {"Digit7", 8},
    {"Digit8", 9},
    {"Digit9", 10},
    {"Digit0", 11},
    {"Minus", 12},
    {"Equal", 13},
    {"Backspace", 14},
    {"Tab", 15},
    {"KeyQ", 16},
    {"KeyW", 17},
    {"KeyE", 18},
    {"KeyR", 19},
    {"KeyT", 20},
    {"KeyY", 21},
    {"KeyU", 22},
    {"KeyI", 23},
    {"KeyO", 24},
    {"KeyP", 25},
    {"BracketLeft", 26},
    {"BracketRight", 27},
    {"Enter", 28},
    {"ControlLeft", 29},
    {"KeyA", 30},
    {"KeyS", 31},
    {"KeyD", 32},
    {"KeyF", 33},
    {"KeyG", 34},
    {"KeyH", 35},
    {"KeyJ", 36},
    {"KeyK", 37},
    {"KeyL", 38},
    {"Semicolon", 39},
    {"Quote", 40},
    {"Backquote", 41},
    {"ShiftLeft", 42},
    {"Backslash", 43},
    {"KeyZ", 44},
    {"KeyX", 45},
    {"KeyC", 46},
    {"KeyV", 47},
    {"KeyB", 48},
    {"KeyN", 49},
    {"KeyM", 50},
    {"Comma", 51},
    {"Period", 52},
    {"Slash", 53},
    {"ShiftRight", 54},
    {"NumpadMultiply", 55},
    {"AltLeft", 56},
    {"Space", 57},
    {"CapsLock", 58},
    {"F1", 59},
    {"F2", 60},
    {"F3", 61},
    {"F4", 62},
    {"F5", 63},
    {"F6", 64},
    {"F7", 65},
    {"F8", 66},
    {"F9", 67},
    {"F10", 68},
    {"NumLock", 69},
    {"ScrollLock", 70},
    {"Numpad7", 71},
    {"Numpad8", 72},
    {"Numpad9", 73},
    {"NumpadSubtract", 74},
    {"Numpad4", 75},
    {"Numpad5", 76},
    {"Numpad6", 77},
    {"NumpadAdd", 78},
    {"Numpad1", 79},
    {"Numpad2", 80},
    {"Numpad3", 81},
    {"Numpad0", 82},
    {"NumpadDecimal", 83},
    {"IntlBackslash", 86},
    {"F11", 87},
    {"F12", 88},
    {"IntlRo", 89},
    {"NumpadEnter", 96},
    {"ControlRight", 97},
    {"NumpadDivide", 98},
    {"PrintScreen", 99},
    {"AltRight", 100},
    {"Home", 102},
    {"ArrowUp", 103},
    {"PageUp", 104},
    {"ArrowLeft", 105},
    {"ArrowRight", 106},
    {"End", 107},
    {"ArrowDown", 108},
    {"PageDown", 109},
    {"Insert", 110},
    {"Delete", 111},
    {"NumpadEqual", 117},
    {"Pause", 119},
    {"IntlYen", 124},
    {"MetaLeft", 125},
    {"MetaRight", 126},
    {"ContextMenu", 127},
});

// Letters and digits are named by their character, the other keys by their code.
std::string_view key_name(std::string_view code) {
    // Only the exact form of prefix plus one character is shortened: KeyA gives A and Digit5 gives
    // 5, while Numpad5 or F1 stay as they are.
    for (std::string_view prefix : {"Key", "Digit"}) {
        if (code.size() == prefix.size() + 1 && code.starts_with(prefix)) {
            return code.substr(prefix.size());
        }
    }
    return code;
}

}  // namespace

std::optional<unsigned> evdev_code(std::string_view w3c_code) {
    // A linear scan in which the first row with an equal code wins; an unknown or empty code gives
    // nullopt.
    for (const KeyPosition& key : kKeyPositions) {
        if (key.code == w3c_code) return key.evdev;
    }
    return std::nullopt;
}

std::string describe_key_combination(unsigned modifiers, std::string_view w3c_code) {
    constexpr std::array<std::pair<Modifier, std::string_view>, 4> kNames{{
        {Modifier::Control, "Control"},
        {Modifier::Shift, "Shift"},
        {Modifier::Alt, "Alt"},
        {Modifier::Super, "Super"},
    }};
    std::string text;
    // Modifiers come out in this fixed order whatever the bits are: the Control and Shift bits
    // with KeyS give Control+Shift+S.
    for (const auto& [modifier, name] : kNames) {
        // Bits outside the four listed modifiers are ignored.
        if (modifiers & static_cast<unsigned>(modifier)) {
            text.append(name);
            text.push_back('+');
        }
    }
    // With no modifier bits the text is just the key name; an empty code leaves a trailing plus
    // after any modifiers.
    text.append(key_name(w3c_code));
    return text;
}

}  // namespace cpt::platform::gtk
