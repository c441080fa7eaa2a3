/*
 * Checks the mapping from key-position names such as "KeyA" or "Digit5" to Linux evdev key codes,
 * which gives nullopt for anything else, and the text shown for a modifier mask plus a key
 * position.
 */
#include "platform/gtk/keycodes.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/services.h"

namespace cpt::platform::gtk {
namespace {

// The kernel's own key numbering is the reference the X server's keycodes derive from.
TEST(Keycodes, LettersDigitsAndCommonKeysMatchTheKernelCodes) {
    // Every letter and digit is listed because the kernel numbers letters by keyboard row rather
    // than alphabetically, and KEY_0 comes after KEY_9, so no single offset maps the names.
    const std::vector<std::pair<std::string, unsigned>> expected = {
        {"KeyA", KEY_A},
        {"KeyB", KEY_B},
        {"KeyC", KEY_C},
        {"KeyD", KEY_D},
        {"KeyE", KEY_E},
        {"KeyF", KEY_F},
        {"KeyG", KEY_G},
        {"KeyH", KEY_H},
        {"KeyI", KEY_I},
        {"KeyJ", KEY_J},
        {"KeyK", KEY_K},
        {"KeyL", KEY_L},
        {"KeyM", KEY_M},
        {"KeyN", KEY_N},
        {"KeyO", KEY_O},
        {"KeyP", KEY_P},
        {"KeyQ", KEY_Q},
        {"KeyR", KEY_R},
        {"KeyS", KEY_S},
        {"KeyT", KEY_T},
        {"KeyU", KEY_U},
        {"KeyV", KEY_V},
        {"KeyW", KEY_W},
        {"KeyX", KEY_X},
        {"KeyY", KEY_Y},
        {"KeyZ", KEY_Z},
        {"Digit0", KEY_0},
        {"Digit1", KEY_1},
        {"Digit2", KEY_2},
        {"Digit3", KEY_3},
        {"Digit4", KEY_4},
        {"Digit5", KEY_5},
        {"Digit6", KEY_6},
        {"Digit7", KEY_7},
        {"Digit8", KEY_8},
        {"Digit9", KEY_9},
        {"F1", KEY_F1},
        {"F12", KEY_F12},
        {"Space", KEY_SPACE},
        {"Enter", KEY_ENTER},
        {"Escape", KEY_ESC},
        {"Backquote", KEY_GRAVE},
        {"IntlBackslash", KEY_102ND},
        {"ArrowUp", KEY_UP},
        {"Delete", KEY_DELETE},
        {"MetaLeft", KEY_LEFTMETA},
        {"NumpadEnter", KEY_KPENTER},
    };
    for (const auto& [code, kernel_code] : expected) {
        // evdev_code returns an optional; a nullopt fails against any kernel code.
        EXPECT_EQ(evdev_code(code), kernel_code) << code;
    }
}

TEST(Keycodes, NamesThatAreNotKeyPositionsHaveNoCode) {
    // Rejected names include the empty string, a bare letter, the wrong case, a trailing extra
    // letter, the prefix alone, two digits after Digit and the kernel macro name, so matching is
    // exact and case-sensitive.
    for (const char* code : {"", "I", "i", "keyi", "KeyIi", "Key", "Digit10", "KEY_I"}) {
        EXPECT_EQ(evdev_code(code), std::nullopt) << code;
    }
}

TEST(Keycodes, CombinationsReadAsUsersNameThem) {
    constexpr unsigned kControl = static_cast<unsigned>(Modifier::Control);
    constexpr unsigned kShift = static_cast<unsigned>(Modifier::Shift);
    constexpr unsigned kAlt = static_cast<unsigned>(Modifier::Alt);
    constexpr unsigned kSuper = static_cast<unsigned>(Modifier::Super);
    // Modifiers always come out as Control, Shift, Alt whatever bits the mask sets. Key positions
    // lose their "Key" or "Digit" prefix, names without one such as F5 or Space stay as they are,
    // and a mask of 0 gives the key alone.
    EXPECT_EQ(describe_key_combination(kShift | kControl | kAlt, "KeyI"), "Control+Shift+Alt+I");
    EXPECT_EQ(describe_key_combination(kAlt | kShift | kControl, "KeyL"), "Control+Shift+Alt+L");
    EXPECT_EQ(describe_key_combination(kSuper, "Digit5"), "Super+5");
    EXPECT_EQ(describe_key_combination(kControl, "F5"), "Control+F5");
    EXPECT_EQ(describe_key_combination(0, "Space"), "Space");
}

}  // namespace
}  // namespace cpt::platform::gtk
